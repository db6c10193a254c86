#pragma once

class QMainWindow;

// The application menu ("关于萤岬", "退出萤岬") and "编辑", whose entries act on the
// text widget that has the keyboard focus.
void installMainMenu(QMainWindow& window);
