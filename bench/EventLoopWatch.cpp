#include "bench/EventLoopWatch.h"

#include "tests/support/LivenessTicker.h"

#include <QElapsedTimer>
#include <QEventLoop>

LoopTimes watchEventLoop(const std::function<void()>& start, const std::function<bool()>& done) {
    QEventLoop loop;
    LivenessTicker ticker(std::chrono::milliseconds(1), Qt::PreciseTimer);
    ticker.onTick = [&] {
        if (done())
            loop.quit();
    };
    QElapsedTimer clock;
    clock.start();
    ticker.start();
    start();
    loop.exec();
    return {std::chrono::duration<double, std::milli>(ticker.longestGap()).count(),
            static_cast<double>(clock.nsecsElapsed()) / 1e6};
}
