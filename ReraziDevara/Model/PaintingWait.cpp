#include "ReraziDevara/Model/PaintingWait.h"

#include "ReraziDevara/Model/BlockingPool.h"

#include <QEventLoop>
#include <QException>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>

void waitPainting(const std::function<void()>& call) {
    QFutureWatcher<void> watcher;
    QEventLoop loop;
    QObject::connect(&watcher, &QFutureWatcher<void>::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(QtConcurrent::run(&blockingPool(), call));
    if (!watcher.isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    // The loop also ends when the application quits; the call still runs to its end,
    // which the store's own limits bound.
    QFuture<void> future = watcher.future();
    try {
        future.waitForFinished();
    } catch (const QUnhandledException& wrapped) {
        if (wrapped.exception())
            std::rethrow_exception(wrapped.exception());
        throw;
    }
}
