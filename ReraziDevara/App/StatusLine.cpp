#include "ReraziDevara/App/StatusLine.h"

#include "ReraziDevara/App/ElidedLabel.h"

#include <QResizeEvent>

StatusLine::StatusLine(QWidget* parent)
    : QWidget(parent)
    , m_label(ElidedLabel::beside(ViewStyle::Text::caption, this, true)) {
    m_label->setObjectName(QStringLiteral("status"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void StatusLine::setText(const QString& text) {
    m_label->setFullText(text);
}

// No layout holds the label: its size hints, which change with every text, reach no
// layout above it.
QSize StatusLine::sizeHint() const {
    return {0, m_label->fontMetrics().height()};
}

QSize StatusLine::minimumSizeHint() const {
    return sizeHint();
}

void StatusLine::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_label->setGeometry(rect());
}
