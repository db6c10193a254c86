#pragma once

#include <QBasicTimer>
#include <QPixmap>
#include <QWidget>

#include <array>

// The status bar's indeterminate spinner: a short arc turning on a faint ring, a few
// frames a second. Painted here rather than by the style, whose animated progress bar
// repaints at the display's rate for as long as an operation runs (a whole refresh
// of 100 servers can take minutes).
class BusyIndicator : public QWidget {
public:
    explicit BusyIndicator(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    // The arc's position, one of frameCount steps of a turn.
    int frame() const { return m_frame; }

    static constexpr int frameCount = 8;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QPixmap drawFrame(int frame) const;

    QBasicTimer m_timer;
    int m_frame = 0;
    // Each frame drawn once, on the window's colour, for the size, scale and colours
    // it was drawn for: a turn then costs one copy per frame, not antialiased strokes
    // and the parents painted beneath.
    std::array<QPixmap, frameCount> m_frames;
};
