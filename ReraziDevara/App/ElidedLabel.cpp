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
    const int width = contentsRect().width();
    const QString full = text();
    if (width != m_elidedWidth || full != m_elidedFrom) {
        m_elided = fontMetrics().elidedText(full, Qt::ElideRight, width);
        m_elidedFrom = full;
        m_elidedWidth = width;
    }
    return m_elided;
}

void ElidedLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        m_elidedWidth = -1;
}

QSize ElidedLabel::minimumSizeHint() const {
    return {0, sizeHint().height()};
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    style()->drawItemText(&painter, contentsRect(),
                          static_cast<int>(alignment()) | Qt::TextSingleLine, palette(),
                          isEnabled(), shownText(), foregroundRole());
}
