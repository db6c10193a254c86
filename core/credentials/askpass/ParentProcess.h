#pragma once

#include <optional>
#include <sys/types.h>

// The parent of process pid, from /proc; none once the process has gone. With the
// peer's credentials, it tells whether a peer is the child of a given process.
std::optional<pid_t> parentOf(pid_t pid);
