#include "core/credentials/client/AskpassReply.h"

#include "core/credentials/client/ChannelRequest.h"
#include "core/credentials/client/RequestId.h"
#include "core/credentials/hardening/Undumpable.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct FileIdentity {
    dev_t device;
    ino_t inode;
    bool operator==(const FileIdentity&) const = default;
};

std::optional<FileIdentity> identityOf(int descriptor) {
    struct stat status {};
    if (fstat(descriptor, &status) != 0)
        return std::nullopt;
    return FileIdentity{status.st_dev, status.st_ino};
}

// Started with 0, 1 or 2 closed, the first file this process opened (a socket, a
// library's eventfd) would take that number, and the answer would go into it. Each
// closed one is taken by the null device first. Returns false when one could not be.
bool occupyStandardDescriptors() {
    for (int descriptor = STDIN_FILENO; descriptor <= STDERR_FILENO; ++descriptor) {
        if (fcntl(descriptor, F_GETFD) != -1 || errno != EBADF)
            continue;
        // The lowest free number is the closed one.
        if (open("/dev/null", descriptor == STDIN_FILENO ? O_RDONLY : O_WRONLY) != descriptor)
            return false;
    }
    return true;
}

// ssh shows whatever its askpass program writes to standard error, and the libraries
// of the store may warn there; pointing descriptor 2 at the null device silences
// every writer at once. Done first, while the process is still single-threaded.
bool silenceStandardError() {
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null < 0)
        return false;
    const bool silenced = dup2(null, STDERR_FILENO) == STDERR_FILENO;
    if (null != STDERR_FILENO)
        close(null);
    return silenced;
}

bool writeAll(int descriptor, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = write(descriptor, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

} // namespace

int answerAskpassRequest(const SecretSource& withoutChannel) {
    // A closed standard output means nobody would receive the answer.
    const bool hadOutput = fcntl(STDOUT_FILENO, F_GETFD) != -1;
    if (!occupyStandardDescriptors() || !hadOutput || !silenceStandardError() || !makeUndumpable())
        return 1;
    const std::optional<FileIdentity> output = identityOf(STDOUT_FILENO);
    // ssh closing its end early must end in status 1, not in death by SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);

    const char* request = std::getenv("RERAZIDEVARA_ASKPASS_REQUEST");
    if (request == nullptr || !isRequestId(std::string_view(request)))
        return 1;
    const char* channel = std::getenv("RERAZIDEVARA_ASKPASS_CHANNEL");
    const std::optional<SecretBuffer> secret =
        channel != nullptr ? requestFromChannel(channel, request) : withoutChannel(request);
    if (!secret)
        return 1;
    // Whatever ran in between, descriptor 1 must still be the output ssh gave us.
    if (!output || identityOf(STDOUT_FILENO) != output)
        return 1;
    return writeAll(STDOUT_FILENO, secret->view()) && writeAll(STDOUT_FILENO, "\n") ? 0 : 1;
}
