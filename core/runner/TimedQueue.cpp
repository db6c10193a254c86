#include "core/runner/TimedQueue.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

struct TimedQueue::State {
    // Ordered by deadline; the ticket keeps items with equal deadlines apart.
    using Items = std::map<std::pair<Clock::time_point, Ticket>, std::function<void()>>;

    void work(std::stop_token stop);

    std::mutex lock;
    std::condition_variable_any wakeUp;
    Items items;
    Ticket lastTicket = 0;
    // The deadline the worker sleeps until: max while it waits for any item, min
    // while it is awake. A new item earlier than this is the only reason to wake it.
    Clock::time_point sleepingUntil = Clock::time_point::min();
    // Last, so that it is stopped and joined before the members above go away.
    std::jthread worker;
};

void TimedQueue::State::work(std::stop_token stop) {
    std::unique_lock guard(lock);
    while (!stop.stop_requested()) {
        if (items.empty()) {
            sleepingUntil = Clock::time_point::max();
            wakeUp.wait(guard, stop, [this] { return !items.empty(); });
            sleepingUntil = Clock::time_point::min();
            continue;
        }
        const Clock::time_point due = items.begin()->first.first;
        if (Clock::now() < due) {
            sleepingUntil = due;
            wakeUp.wait_until(guard, stop, due, [this, due] {
                return items.empty() || items.begin()->first.first < due;
            });
            sleepingUntil = Clock::time_point::min();
            continue;
        }
        Items::node_type item = items.extract(items.begin());
        guard.unlock();
        item.mapped()();
        // The work and whatever it captured are destroyed outside the lock, so
        // their destructors may schedule or cancel.
        item = {};
        guard.lock();
    }
}

TimedQueue& TimedQueue::shared() {
    static TimedQueue queue;
    return queue;
}

TimedQueue::TimedQueue()
    : m_state(std::make_unique<State>()) {
    m_state->worker = std::jthread(
        [state = m_state.get()](std::stop_token stop) { state->work(std::move(stop)); });
}

TimedQueue::~TimedQueue() = default;

TimedQueue::Ticket TimedQueue::schedule(Clock::duration delay, std::function<void()> work) {
    const Clock::time_point due = Clock::now() + delay;
    const std::lock_guard guard(m_state->lock);
    const Ticket ticket = ++m_state->lastTicket;
    const auto position = m_state->items.emplace(std::pair(due, ticket), std::move(work)).first;
    // Every run schedules a time-out and cancels it again; the worker, still asleep
    // until the cancelled item's earlier deadline, need not be woken for the new one.
    if (position == m_state->items.begin() && due < m_state->sleepingUntil)
        m_state->wakeUp.notify_one();
    return ticket;
}

void TimedQueue::cancel(Ticket ticket) {
    // Declared before the lock so that the dropped work is destroyed after unlocking.
    State::Items::node_type dropped;
    const std::lock_guard guard(m_state->lock);
    for (auto it = m_state->items.begin(); it != m_state->items.end(); ++it) {
        if (it->first.second == ticket) {
            dropped = m_state->items.extract(it);
            return;
        }
    }
}
