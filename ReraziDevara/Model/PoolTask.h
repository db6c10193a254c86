#pragma once

#include "ReraziDevara/Model/BlockingPool.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QException>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <coroutine>
#include <exception>
#include <memory>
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

// Resumes the awaiting coroutine from its thread's event loop, at the loop's next
// turn. The timer lives in the coroutine's frame: a frame destroyed before then takes
// the timer and its pending resumption with it. Header-only, so that the program
// needs nothing of QCoro's shared library.
class EventLoopTurn {
public:
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> awaiting) {
        m_timer = std::make_unique<QTimer>();
        m_timer->setSingleShot(true);
        QObject::connect(m_timer.get(), &QTimer::timeout, m_timer.get(),
                         [awaiting] { awaiting.resume(); });
        m_timer->start(0);
    }
    void await_resume() const noexcept {}

private:
    std::unique_ptr<QTimer> m_timer;
};

// Lets a freshly started task continue from the event loop, after its starter has
// returned, the way a task queued on the main thread would.
inline QCoro::Task<> yieldToEventLoop() {
    co_await EventLoopTurn{};
}
