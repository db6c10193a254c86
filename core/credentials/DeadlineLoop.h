#pragma once

#include "core/credentials/GLibHandles.h"

#include <chrono>
#include <functional>

// Drives GLib's asynchronous calls to completion, one after another, on a private
// main context that is the calling thread's default for the loop's lifetime. A
// timer on that context cancels the shared cancellable once the deadline passes,
// so the cancellation and every callback stay on this thread. This bounds a
// Secret Service conversation that would otherwise wait forever, for example for
// an unlock prompt that no one can see on a machine without a display.
//
// Lives on one thread, on the stack of the call it bounds.
class DeadlineLoop {
public:
    using Start = std::function<void(GAsyncReadyCallback callback, gpointer userData)>;

    explicit DeadlineLoop(std::chrono::milliseconds limit);
    ~DeadlineLoop();
    DeadlineLoop(const DeadlineLoop&) = delete;
    DeadlineLoop& operator=(const DeadlineLoop&) = delete;

    // Pass to every call started through run.
    GCancellable* cancellable() const noexcept { return m_cancellable.get(); }

    // Starts one call (start must hand callback and userData to it) and turns the
    // private context until that call has completed. Returns the result for the
    // call's *_finish function; after the deadline the call finishes as cancelled.
    GObjectPtr<GAsyncResult> run(const Start& start);

private:
    GMainContextPtr m_context;
    GObjectPtr<GCancellable> m_cancellable;
    GSourcePtr m_timer;
};
