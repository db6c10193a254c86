#pragma once

class QTranslator;

// Loads Qt's own Chinese texts (standard buttons, context menus, the About box),
// whatever the session's locale: every text the window shows is Chinese. False
// when the translations are not installed.
bool loadQtChinese(QTranslator& translator);
