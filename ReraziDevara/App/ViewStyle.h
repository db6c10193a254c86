#pragma once

#include <QColor>
#include <QFont>

class QLabel;
class QPushButton;
class QWidget;

// The window's colours and text styles. Sizes are device-independent pixels.
namespace ViewStyle {

// sRGB (0.28, 0.37, 0.28): the muted green that tints the window.
QColor defaultAccent();
QColor red();
QColor green();
QColor orange();
QColor gray();

enum class Text { title2, headline, body, callout, caption, caption2 };

QFont font(Text style);
QFont monospace(Text style);
QFont monospace(int pixelSize);
// The large figures: title and metric values.
QFont display(int pixelSize, QFont::Weight weight);

// A label in the given style; secondary labels are drawn in the dimmed text colour.
QLabel* label(const QString& text, Text style, QWidget* parent, bool secondary = false);
void setTextColor(QWidget& widget, const QColor& color);
void setSecondary(QWidget& widget);
// The error texts can be selected and copied.
void setSelectable(QLabel& label);

// Filled with the accent colour, the look of the window's main actions.
void makeProminent(QPushButton& button, const QColor& accent);
void makeDestructive(QPushButton& button);

// A one-pixel separator line.
QWidget* divider(QWidget* parent);

} // namespace ViewStyle
