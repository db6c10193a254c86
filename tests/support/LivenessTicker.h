#pragma once

#include <QElapsedTimer>
#include <QTimer>

#include <chrono>
#include <functional>

// Tells whether this thread's event loop kept turning: a timer ticks every interval
// and the longest gap between two ticks is kept. A blocked loop shows as one long
// gap. Lives on the thread whose loop it watches.
class LivenessTicker {
public:
    explicit LivenessTicker(std::chrono::milliseconds interval,
                            Qt::TimerType type = Qt::CoarseTimer);

    // Starts the clock and the timer; the first gap counts from here.
    void start();
    // The next gap counts from now: for a pause this thread itself caused.
    void restart();
    void stop();

    std::chrono::nanoseconds longestGap() const;
    qint64 longestGapMilliseconds() const;

    // Called on every tick, after its gap has been counted.
    std::function<void()> onTick;

private:
    QElapsedTimer m_clock;
    QTimer m_timer;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};
