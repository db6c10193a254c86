#include "ReraziDevara/App/BusyIndicator.h"

#include <QEvent>
#include <QPainter>
#include <QTimerEvent>

#include <algorithm>

namespace {

// Four steps a second, a turn in two: enough to show that work goes on. Each frame
// costs an event-loop wake-up and a repaint of its own, about a quarter of a
// millisecond together, for as long as a cycle runs; at eight frames a second the
// spinner alone cost the main thread more than the whole refresh it stands for.
constexpr int frameMilliseconds = 250;

} // namespace

BusyIndicator::BusyIndicator(QWidget* parent)
    : QWidget(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Each frame covers the whole widget with the window's colour it sits on.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QSize BusyIndicator::sizeHint() const {
    // The smallest control size: as tall as a line of the caption text beside it.
    const int side = std::max(12, fontMetrics().height());
    return {side, side};
}

void BusyIndicator::paintEvent(QPaintEvent*) {
    QPixmap& shown = m_frames[static_cast<std::size_t>(m_frame)];
    const qreal scale = devicePixelRatioF();
    if (shown.isNull() || shown.devicePixelRatio() != scale ||
        shown.deviceIndependentSize().toSize() != size())
        shown = drawFrame(m_frame);
    QPainter painter(this);
    painter.drawPixmap(0, 0, shown);
}

QPixmap BusyIndicator::drawFrame(int frame) const {
    const qreal scale = devicePixelRatioF();
    QPixmap image(size() * scale);
    image.setDevicePixelRatio(scale);
    image.fill(palette().color(QPalette::Window));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal side = std::min(width(), height());
    const qreal stroke = std::max(1.5, side / 7);
    const QRectF ring((width() - side) / 2 + stroke / 2, (height() - side) / 2 + stroke / 2,
                      side - stroke, side - stroke);
    QColor color = palette().color(QPalette::WindowText);
    QPen pen(color, stroke, Qt::SolidLine, Qt::RoundCap);
    color.setAlphaF(0.2);
    pen.setColor(color);
    painter.setPen(pen);
    painter.drawEllipse(ring);
    color.setAlphaF(1);
    pen.setColor(color);
    painter.setPen(pen);
    // Qt counts angles in sixteenths of a degree, counter-clockwise; the arc turns
    // clockwise.
    const int start = (90 - frame * 360 / frameCount) * 16;
    painter.drawArc(ring, start, -90 * 16);
    return image;
}

void BusyIndicator::showEvent(QShowEvent*) {
    m_timer.start(frameMilliseconds, Qt::CoarseTimer, this);
}

void BusyIndicator::hideEvent(QHideEvent*) {
    m_timer.stop();
}

void BusyIndicator::timerEvent(QTimerEvent* event) {
    if (event->timerId() != m_timer.timerId()) {
        QWidget::timerEvent(event);
        return;
    }
    m_frame = (m_frame + 1) % frameCount;
    // Through a posted update, not painted at once: an immediate repaint draws every
    // part of the window waiting to be redrawn, before layouts still waiting to run,
    // and a new sample could show for a frame in the old layout.
    update();
}

void BusyIndicator::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        m_frames.fill(QPixmap());
}
