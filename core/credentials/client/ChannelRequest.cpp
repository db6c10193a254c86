#include "core/credentials/client/ChannelRequest.h"

#include "core/base/UniqueFd.h"
#include "core/credentials/client/ChannelSocket.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using ChannelSocket::Clock;
using ChannelSocket::waitFor;

// The program answers as soon as its read of the stored secret has ended, which
// normally ends before ssh even starts this process; a read that waits for a
// person's answer to the provider's question takes longer. The channel goes with
// its ssh run (35 s at most, its kill 2 s later), closing this connection: the limit
// only bounds a server that neither answers nor goes.
constexpr std::chrono::seconds answerLimit{60};

} // namespace

std::optional<SecretBuffer> requestFromChannel(std::string_view path, std::string_view requestID) {
    const std::optional<sockaddr_un> address = ChannelSocket::addressOf(path);
    if (!address)
        return std::nullopt;

    const UniqueFd connection(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!connection.valid())
        return std::nullopt;
    const Clock::time_point deadline = Clock::now() + answerLimit;
    if (connect(connection.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) !=
        0) {
        if (errno != EINPROGRESS && errno != EAGAIN)
            return std::nullopt;
        if (!waitFor(connection.get(), POLLOUT, deadline))
            return std::nullopt;
    }

    const std::optional<ucred> server = ChannelSocket::peerOf(connection.get());
    if (!server || server->uid != geteuid())
        return std::nullopt;

    std::string line(requestID);
    line += '\n';
    if (!ChannelSocket::sendAll(connection.get(), line, deadline))
        return std::nullopt;

    SecretBuffer answer;
    char chunk[4096];
    bool complete = false;
    while (!complete) {
        if (!waitFor(connection.get(), POLLIN, deadline))
            break;
        const ssize_t got = recv(connection.get(), chunk, sizeof(chunk), 0);
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (got < 0 || !answer.append({chunk, static_cast<std::size_t>(got)}))
            break;
        complete = got == 0;
    }
    explicit_bzero(chunk, sizeof(chunk));
    if (!complete || answer.empty())
        return std::nullopt;
    return answer;
}
