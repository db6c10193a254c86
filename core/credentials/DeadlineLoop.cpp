#include "core/credentials/DeadlineLoop.h"

namespace {

gboolean cancelAtDeadline(gpointer cancellable) {
    g_cancellable_cancel(G_CANCELLABLE(cancellable));
    return G_SOURCE_REMOVE;
}

void keepResult(GObject*, GAsyncResult* result, gpointer slot) {
    *static_cast<GAsyncResult**>(slot) = G_ASYNC_RESULT(g_object_ref(result));
}

} // namespace

DeadlineLoop::DeadlineLoop(std::chrono::milliseconds limit)
    : m_context(g_main_context_new())
    , m_cancellable(g_cancellable_new())
    , m_timer(g_timeout_source_new(static_cast<guint>(limit.count()))) {
    g_source_set_callback(m_timer.get(), cancelAtDeadline, m_cancellable.get(), nullptr);
    g_source_attach(m_timer.get(), m_context.get());
    g_main_context_push_thread_default(m_context.get());
}

DeadlineLoop::~DeadlineLoop() {
    m_timer.reset();
    // GDBus frees what a finished exchange leaves behind (for example a dropped
    // proxy's signal subscriptions) from idle callbacks on this context; without a
    // last turn they would never run and every exchange would leak a little.
    while (g_main_context_iteration(m_context.get(), FALSE)) {
    }
    g_main_context_pop_thread_default(m_context.get());
}

GObjectPtr<GAsyncResult> DeadlineLoop::run(const Start& start) {
    GAsyncResult* result = nullptr;
    start(keepResult, &result);
    while (result == nullptr)
        g_main_context_iteration(m_context.get(), TRUE);
    return GObjectPtr<GAsyncResult>(result);
}
