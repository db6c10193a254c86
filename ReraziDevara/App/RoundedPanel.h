#pragma once

#include <QColor>
#include <QWidget>

#include <optional>

// A rounded rectangle behind its children: the cards, boxes and the log area.
// Without a fill it uses the palette's content background (Base).
class RoundedPanel : public QWidget {
public:
    explicit RoundedPanel(qreal radius, QWidget* parent = nullptr,
                          std::optional<QColor> fill = std::nullopt);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal m_radius;
    std::optional<QColor> m_fill;
};
