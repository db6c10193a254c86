#pragma once

#include <QStringList>

#include <string>

// A list as one readable line for assertions: gtest would print QStrings as bytes.
inline std::string listing(const QStringList& list) {
    return list.join(QStringLiteral(", ")).toStdString();
}
