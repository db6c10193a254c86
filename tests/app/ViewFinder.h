#pragma once

#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

// The view's widgets by object name; a missing one fails the test at once.
template <typename Widget> Widget* child(const QWidget& root, const char* name) {
    auto* found = root.findChild<Widget*>(QLatin1String(name));
    if (!found)
        ADD_FAILURE() << "no widget named " << name;
    return found;
}

// Shown as far as the view goes; the window itself need not be on screen.
inline bool shown(const QWidget* widget, const QWidget& root) {
    return widget && widget->isVisibleTo(&root);
}
