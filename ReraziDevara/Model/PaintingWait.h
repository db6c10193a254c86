#pragma once

#include <functional>

// Runs a blocking core call on the global thread pool while the main thread keeps
// painting and running its timers, and returns once the call has returned; its
// exception is rethrown here. For the few operations that stay synchronous to their
// caller but may wait on another process, such as the editor's save, which can wait
// for the Secret Service's unlock prompt. User input is held back meanwhile, so no
// button can start a second operation in the middle of the first.
void waitPainting(const std::function<void()>& call);
