#include "ReraziDevara/App/ElidedLabel.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>

ElidedLabel::ElidedLabel(QWidget* parent)
    : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    // As wide as the row allows, never wider: the text gives way, not the row.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

ElidedLabel* ElidedLabel::beside(ViewStyle::Text style, QWidget* parent, bool secondary) {
    auto* label = new ElidedLabel(parent);
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    label->setFont(ViewStyle::font(style));
    if (secondary)
        ViewStyle::setSecondary(*label);
    return label;
}

void ElidedLabel::setFullText(const QString& text) {
    if (text == this->text())
        return;
    setText(text);
    setToolTip(text);
}

QString ElidedLabel::shownText() const {
    prepareShown();
    return m_shown.text();
}

// A text that fits is laid out once, and that layout both measures and draws it; only
// one that does not fit is measured again to be cut.
void ElidedLabel::prepareShown() const {
    const int width = contentsRect().width();
    const QString full = text();
    if (width == m_shownWidth && full == m_shownFrom)
        return;
    const auto laidOut = [this](const QString& shown) {
        QStaticText result(shown);
        result.setTextFormat(Qt::PlainText);
        result.prepare(QTransform(), font());
        return result;
    };
    // One line, as a label that draws its text as a single line shows it.
    QString line = full;
    for (QChar& character : line) {
        if (character == u'\n' || character == u'\r' || character == QChar::LineSeparator ||
            character == QChar::ParagraphSeparator)
            character = u' ';
    }
    m_shown = laidOut(line);
    if (m_shown.size().width() > width)
        m_shown = laidOut(fontMetrics().elidedText(line, Qt::ElideRight, width));
    m_shownFrom = full;
    m_shownWidth = width;
}

void ElidedLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        m_shownWidth = -1;
}

QSize ElidedLabel::minimumSizeHint() const {
    return {0, sizeHint().height()};
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    prepareShown();
    const QRect room = contentsRect();
    const QSize size = m_shown.size().toSize();
    const QRect at = QStyle::alignedRect(
        layoutDirection(), QStyle::visualAlignment(layoutDirection(), alignment()), size, room);
    QPainter painter(this);
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Normal : QPalette::Disabled, foregroundRole()));
    painter.drawStaticText(at.topLeft(), m_shown);
}
