#include "ReraziDevara/App/ViewStyle.h"

#include <QApplication>
#include <QFontDatabase>
#include <QLabel>
#include <QPushButton>

namespace ViewStyle {

QColor defaultAccent() {
    return QColor::fromRgbF(0.28f, 0.37f, 0.28f);
}

QColor red() {
    return QColor(255, 59, 48);
}

QColor green() {
    return QColor(52, 199, 89);
}

QColor orange() {
    return QColor(255, 149, 0);
}

QColor gray() {
    return QColor(142, 142, 147);
}

namespace {

int pixelSize(Text style) {
    switch (style) {
    case Text::title2:
        return 19;
    case Text::headline:
    case Text::body:
        return 14;
    case Text::callout:
        return 13;
    case Text::caption:
        return 12;
    case Text::caption2:
        return 11;
    }
    return 14;
}

} // namespace

QFont font(Text style) {
    QFont result = QApplication::font();
    result.setPixelSize(pixelSize(style));
    if (style == Text::headline)
        result.setWeight(QFont::DemiBold);
    return result;
}

QFont monospace(Text style) {
    return monospace(pixelSize(style));
}

QFont monospace(int pixelSize) {
    QFont result = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    result.setPixelSize(pixelSize);
    return result;
}

QFont display(int pixelSize, QFont::Weight weight) {
    QFont result = QApplication::font();
    result.setPixelSize(pixelSize);
    result.setWeight(weight);
    return result;
}

QLabel* label(const QString& text, Text style, QWidget* parent, bool secondary) {
    auto* result = new QLabel(text, parent);
    result->setFont(font(style));
    result->setTextFormat(Qt::PlainText);
    if (secondary)
        setSecondary(*result);
    return result;
}

// The disabled group keeps the style's dimmed colour: a disabled control must look
// disabled whatever colour it has when enabled.
void setTextColor(QWidget& widget, const QColor& color) {
    QPalette palette = widget.palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::WindowText, color);
        palette.setColor(group, QPalette::Text, color);
        palette.setColor(group, QPalette::ButtonText, color);
    }
    widget.setPalette(palette);
}

void setSecondary(QWidget& widget) {
    QColor dimmed = widget.palette().color(QPalette::WindowText);
    dimmed.setAlphaF(0.58f);
    setTextColor(widget, dimmed);
}

void setSelectable(QLabel& label) {
    label.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    label.setCursor(Qt::IBeamCursor);
}

// Disabled: a pale fill and dimmed text. Focused: a light ring inside the fill, which
// replaces the style's focus frame that a style sheet turns off.
void makeProminent(QPushButton& button, const QColor& accent) {
    button.setStyleSheet(
        QStringLiteral("QPushButton { background-color: %1; color: white;"
                       " border: 2px solid transparent; border-radius: 6px; padding: 3px 12px; }"
                       "QPushButton:focus { border-color: rgba(255, 255, 255, 190); }"
                       "QPushButton:pressed { background-color: %2; }"
                       "QPushButton:disabled { background-color: rgba(%3, %4, %5, 80);"
                       " color: rgba(255, 255, 255, 200); }")
            .arg(accent.name(), accent.darker(130).name())
            .arg(accent.red())
            .arg(accent.green())
            .arg(accent.blue()));
}

void makeDestructive(QPushButton& button) {
    setTextColor(button, red());
}

// A filled row of pixels rather than a drawn line: Qt's raster engine blends a line
// one pixel at a time and hands a full-width one to its thread pool in pieces, for
// the same pixels.
QWidget* divider(QWidget* parent) {
    auto* line = new QWidget(parent);
    line->setFixedHeight(1);
    QPalette palette = line->palette();
    QColor color = palette.color(QPalette::WindowText);
    color.setAlphaF(0.12f);
    palette.setColor(QPalette::Window, color);
    line->setPalette(palette);
    line->setAutoFillBackground(true);
    return line;
}

} // namespace ViewStyle
