#pragma once

class OstrelModel;
class QMainWindow;

// The application menu ("关于萤岬", "从 SSH 配置导入…", "退出萤岬") and "编辑", whose
// entries act on the text widget that has the keyboard focus.
void installMainMenu(QMainWindow& window, OstrelModel& model);
