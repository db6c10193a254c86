#pragma once

#include "ReraziDevara/Model/BlockingPool.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QCoroTimer>
#include <QException>
#include <QtConcurrent/QtConcurrentRun>

#include <chrono>
#include <exception>
#include <type_traits>
#include <utility>

// Runs a blocking core call on the blocking pool and resumes the awaiting
// coroutine on its own thread when the call returns. The call's exception reaches the
// co_await unchanged: QtConcurrent wraps anything that is not a QException in
// QUnhandledException, which is unwrapped here.
//
// Pass a named function object with std::move, never a lambda written inside the
// co_await expression: GCC 12 destroys such a temporary twice.
template <typename Function> QCoro::Task<std::invoke_result_t<Function>> onPool(Function function) {
    QFuture<std::invoke_result_t<Function>> future =
        QtConcurrent::run(&blockingPool(), std::move(function));
    try {
        co_return co_await future;
    } catch (const QUnhandledException& wrapped) {
        if (wrapped.exception())
            std::rethrow_exception(wrapped.exception());
        throw;
    }
}

// Lets a freshly started task continue from the event loop, after its starter has
// returned, the way a task queued on the main thread would.
inline QCoro::Task<> yieldToEventLoop() {
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
}
