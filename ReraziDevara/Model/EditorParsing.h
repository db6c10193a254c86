#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

// The editor's free-text fields turned into profile values.
namespace EditorParsing {

// A base-10 integer: an optional "+" or "-", then ASCII digits only, within the
// signed 64-bit range. Anything else, spaces included, gives none.
std::optional<qint64> port(QStringView text);

// text without leading and trailing space separators, tabs and line breaks
// (LF, VT, FF, CR, NEL, line and paragraph separators).
QString trimmedLine(const QString& text);

// Pieces between ",", "，" and line feeds, each stripped of space separators and
// tabs (line breaks stay), empty pieces and repeats dropped, first occurrences kept
// in order.
QStringList units(const QString& text);

} // namespace EditorParsing
