#include "ReraziDevara/Model/BlockingPool.h"

#include <QCoreApplication>
#include <QThreadPool>

namespace {

QThreadPool& pool() {
    static QThreadPool threads;
    return threads;
}

// Work still running when the application object goes must not outlive it: the
// futures it completes report to watchers on the main thread.
void drain() {
    pool().waitForDone();
}

} // namespace

QThreadPool& blockingPool() {
    static const bool drainedAtExit = [] {
        qAddPostRoutine(drain);
        return true;
    }();
    static_cast<void>(drainedAtExit);
    return pool();
}
