#pragma once

// Turns SIGTERM, SIGINT and SIGHUP (a desktop logout, Ctrl-C, a closed terminal)
// into the normal quit of the event loop, so that the delegate's termination
// cancels the running operation, its child is ended and its one-shot request
// withdrawn before the process exits with status 0.
//
// The handler only writes one byte into a pipe (async-signal-safe); the main thread
// reads it through a socket notifier and quits. A signalfd would need the signals
// blocked in every thread, and every child would inherit that mask.
//
// Construct it before the application object and destroy it after, which waits for
// the pool: until then a further signal still ends up in the pipe, not in the
// default action that would kill the process half-way through its clean-up.
class QuitSignals {
public:
    QuitSignals();
    ~QuitSignals();
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

    // Starts quitting the application on the signals; needs the application object.
    // A signal that came earlier is acted on once the event loop runs.
    void listen() const;
};
