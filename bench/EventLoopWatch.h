#pragma once

#include <functional>

// How the main thread's event loop fared while some work ran, in milliseconds.
struct LoopTimes {
    double longestStall = 0; // the largest gap between two ticks of a 1 ms timer
    // The most CPU time this thread spent between two ticks: the part of a stall that
    // is the program's own work, without the time the thread waited for a processor.
    double longestWork = 0;
    double elapsed = 0; // from start() until done() first held
};

// The CPU time the calling thread has used so far.
double threadCpuMilliseconds();

// Calls start(), then turns the event loop, asking done() at every tick, until it
// holds.
LoopTimes watchEventLoop(const std::function<void()>& start, const std::function<bool()>& done);
