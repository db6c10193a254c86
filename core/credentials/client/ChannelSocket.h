#pragma once

#include <chrono>
#include <optional>
#include <string_view>
#include <sys/socket.h>
#include <sys/types.h>
#include <sys/un.h>

// What both ends of the askpass answer channel do with their Unix socket. Without
// Qt: the askpass helper is one of the two ends.
namespace ChannelSocket {

using Clock = std::chrono::steady_clock;

// The address of the socket at path; none when path is not absolute (an empty or
// relative one would name an abstract socket or depend on the working directory)
// or does not fit.
std::optional<sockaddr_un> addressOf(std::string_view path);

// The process at the other end of connection, as the kernel recorded it when the
// connection was made (SO_PEERCRED); none when it cannot be read.
std::optional<ucred> peerOf(int connection);

// Waits until descriptor is ready for events, the optional wake descriptor fires or
// the deadline passes; true only in the first case.
bool waitFor(int descriptor, short events, Clock::time_point deadline, int wake = -1);

// Sends all of bytes on a non-blocking connection; false when the peer goes away,
// the deadline passes or wake fires first.
bool sendAll(int connection, std::string_view bytes, Clock::time_point deadline, int wake = -1);

} // namespace ChannelSocket
