#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

// A process-wide queue of delayed work items run by one background thread in
// deadline order. Items must be short: they share that thread.
//
// Thread-safe: schedule and cancel may be called from any thread, including from
// inside a running item.
class TimedQueue {
public:
    using Clock = std::chrono::steady_clock;
    using Ticket = std::uint64_t;

    static TimedQueue& shared();

    // Runs work once, delay from now. The returned ticket is never 0.
    Ticket schedule(Clock::duration delay, std::function<void()> work);

    // Drops the item if it has not started yet; a no-op for run or unknown tickets.
    void cancel(Ticket ticket);

    TimedQueue(const TimedQueue&) = delete;
    TimedQueue& operator=(const TimedQueue&) = delete;

private:
    TimedQueue();
    ~TimedQueue();

    struct State;
    std::unique_ptr<State> m_state;
};
