#pragma once

#include <functional>

// How the main thread's event loop fared while some work ran, in milliseconds.
struct LoopTimes {
    double longestStall = 0; // the largest gap between two ticks of a 1 ms timer
    double elapsed = 0;      // from start() until done() first held
};

// Calls start(), then turns the event loop, asking done() at every tick, until it
// holds.
LoopTimes watchEventLoop(const std::function<void()>& start, const std::function<bool()>& done);
