#pragma once

#include <QIcon>
#include <QIconEngine>
#include <QList>

#include <functional>

// An icon of square images at fixed extents, each drawn the first time a request
// needs it: a label or a button asks for one or two sizes, and drawing them all up
// front cost more than the rest of the icon's use. Every request gets what an icon
// holding all the images would give: the smallest image at least as large, else the
// largest, scaled down to fit.
class DrawnIconEngine : public QIconEngine {
public:
    using Draw = std::function<QPixmap(int extent)>;

    // extents in ascending order.
    DrawnIconEngine(Draw draw, QList<int> extents);

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override;
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override;
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override;
    QIconEngine* clone() const override;
    QString key() const override;

private:
    int extentFor(const QSize& size) const;
    // The images drawn so far, the one that size needs among them.
    const QIcon& drawnFor(const QSize& size);

    Draw m_draw;
    QList<int> m_extents;
    QList<int> m_drawnExtents;
    QIcon m_drawn;
};
