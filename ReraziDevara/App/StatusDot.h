#pragma once

#include <QColor>
#include <QWidget>

// A filled circle of a fixed diameter: a server's or a service's state.
class StatusDot : public QWidget {
public:
    explicit StatusDot(int diameter, QWidget* parent = nullptr);

    void setColor(const QColor& color);
    const QColor& color() const { return m_color; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_color;
};
