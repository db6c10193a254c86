#include "core/credentials/askpass/AnswerChannel.h"

#include "core/base/Errors.h"
#include "core/credentials/askpass/ParentProcess.h"
#include "core/credentials/client/ChannelSocket.h"
#include "core/credentials/hardening/WipedSecret.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <utility>

namespace {

using ChannelSocket::Clock;
using ChannelSocket::waitFor;

// The askpass process connects within milliseconds of starting; one that connects
// and then says nothing must not hold the channel for the rest of the run.
constexpr std::chrono::seconds requestLimit{5};

constexpr char socketName[] = "socket";
constexpr char directoryPrefix[] = "rerazidevara-askpass-";

[[noreturn]] void unavailable(const RuntimeDirectory& runtime, int error) {
    throw ToolError(RuntimeDirectory::failure(
        QStringLiteral("无法在运行目录 %1 中建立通道（%2）")
            .arg(QFile::decodeName(runtime.path()), SystemError(error).description())));
}

struct ClosedListing {
    void operator()(DIR* listing) const noexcept { closedir(listing); }
};

// A fresh name for a channel's directory: the process id, for removeLeftovers, and
// six random letters and digits.
QByteArray newDirectoryName() {
    static constexpr char alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray name = directoryPrefix + QByteArray::number(getpid()) + '-';
    for (int i = 0; i < 6; ++i)
        name += alphabet[QRandomGenerator::system()->bounded(int{sizeof(alphabet) - 1})];
    return name;
}

// The directory name of runtime, opened without following a link, when it is this
// user's; an invalid descriptor otherwise.
UniqueFd ownDirectory(int runtime, const char* name) {
    UniqueFd directory(::openat(runtime, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat status {};
    if (directory.valid() &&
        (::fstat(directory.get(), &status) != 0 || status.st_uid != ::geteuid()))
        directory.reset();
    return directory;
}

} // namespace

AnswerChannel::AnswerChannel(QString requestID, QByteArray secret, uid_t peer)
    : AnswerChannel(std::move(requestID), Lookup(), Found{std::move(secret), std::nullopt}, peer) {}

AnswerChannel::AnswerChannel(QString requestID, Found found, uid_t peer)
    : AnswerChannel(std::move(requestID), Lookup(), std::move(found), peer) {}

AnswerChannel::AnswerChannel(QString requestID, Lookup lookup, uid_t peer)
    : AnswerChannel(std::move(requestID), std::move(lookup), Found(), peer) {}

AnswerChannel::AnswerChannel(QString requestID, Lookup lookup, Found found, uid_t peer)
    : m_request(requestID.toUtf8() + '\n')
    , m_lookup(std::move(lookup))
    , m_secret(std::move(found.secret))
    , m_failure(found.failure)
    , m_peer(peer) {
    try {
        setUp();
        m_server = std::thread([this] { serve(); });
    } catch (...) {
        m_listener.reset();
        removeDirectory();
        wipe(m_secret);
        throw;
    }
}

void AnswerChannel::setUp() {
    m_runtime = RuntimeDirectory::open();
    const int runtime = m_runtime->descriptor();
    QByteArray name = newDirectoryName();
    const QByteArray socketPath = m_runtime->path() + '/' + name + '/' + socketName;
    if (!ChannelSocket::addressOf(socketPath.toStdString()))
        throw ToolError(RuntimeDirectory::failure(
            QStringLiteral("运行目录 %1 的路径太长，套接字的路径超过 %2 字节")
                .arg(QFile::decodeName(m_runtime->path()))
                .arg(sizeof(sockaddr_un::sun_path) - 1)));
    for (int attempt = 0; ::mkdirat(runtime, name.constData(), 0700) != 0; ++attempt) {
        if (errno != EEXIST || attempt == 100)
            unavailable(*m_runtime, errno);
        name = newDirectoryName();
    }
    m_name = name;
    m_directory = ownDirectory(runtime, m_name.constData());
    if (!m_directory.valid() || ::fchmod(m_directory.get(), 0700) != 0)
        unavailable(*m_runtime, errno == 0 ? EACCES : errno);

    m_listener.reset(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    m_wake.reset(eventfd(0, EFD_CLOEXEC));
    if (!m_listener.valid() || !m_wake.valid())
        unavailable(*m_runtime, errno);
    // bind takes a path, not a descriptor: the path through this process's own
    // descriptor of the directory leads to that directory whatever its name now
    // leads to.
    const std::optional<sockaddr_un> bound = ChannelSocket::addressOf(
        ("/proc/self/fd/" + QByteArray::number(m_directory.get()) + '/' + socketName)
            .toStdString());
    // A backlog for the connections that are refused while the askpass one waits.
    if (bind(m_listener.get(), reinterpret_cast<const sockaddr*>(&*bound), sizeof(*bound)) != 0 ||
        listen(m_listener.get(), 16) != 0)
        unavailable(*m_runtime, errno);
    m_path = QString::fromUtf8(socketPath);
}

void AnswerChannel::removeDirectory() noexcept {
    if (m_directory.valid())
        ::unlinkat(m_directory.get(), socketName, 0);
    m_directory.reset();
    if (!m_name.isEmpty())
        ::unlinkat(m_runtime->descriptor(), m_name.constData(), AT_REMOVEDIR);
    m_name.clear();
}

void AnswerChannel::removeLeftovers() {
    const std::optional<RuntimeDirectory> runtime = RuntimeDirectory::tryOpen();
    if (!runtime)
        return;
    const int listingFd = ::openat(runtime->descriptor(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listingFd < 0)
        return;
    const std::unique_ptr<DIR, ClosedListing> listing(fdopendir(listingFd));
    if (!listing) {
        ::close(listingFd);
        return;
    }
    const QByteArray prefix(directoryPrefix);
    while (const dirent* entry = readdir(listing.get())) {
        const QByteArray name(entry->d_name);
        if (!name.startsWith(prefix))
            continue;
        const QByteArray rest = name.sliced(prefix.size());
        const qsizetype dash = rest.indexOf('-');
        bool numeric = false;
        const pid_t owner = static_cast<pid_t>(rest.first(dash < 0 ? 0 : dash).toInt(&numeric));
        if (!numeric || owner <= 0 || kill(owner, 0) == 0 || errno != ESRCH)
            continue;
        // A link planted under a channel's name is no channel: nothing it leads to
        // is touched.
        const UniqueFd directory = ownDirectory(runtime->descriptor(), name.constData());
        if (!directory.valid())
            continue;
        ::unlinkat(directory.get(), socketName, 0);
        ::unlinkat(runtime->descriptor(), name.constData(), AT_REMOVEDIR);
    }
}

AnswerChannel::~AnswerChannel() {
    {
        const std::lock_guard guard(m_lock);
        m_ending = true;
    }
    m_admitted.notify_all();
    m_stop.request_stop();
    const uint64_t one = 1;
    // The thread reads the wake descriptor only to learn that it must stop.
    [[maybe_unused]] const ssize_t woken = write(m_wake.get(), &one, sizeof(one));
    if (m_server.joinable())
        m_server.join();
    m_listener.reset();
    removeDirectory();
    wipe(m_secret);
}

void AnswerChannel::admitChildrenOf(pid_t parent) {
    {
        const std::lock_guard guard(m_lock);
        m_parent = parent;
    }
    m_admitted.notify_all();
}

std::optional<StoreCause> AnswerChannel::failureIfAsked() const noexcept {
    // m_asked is set after the lookup's outcome, on the same thread.
    return asked() ? m_failure : std::nullopt;
}

void AnswerChannel::serve() {
    if (m_lookup) {
        try {
            Found found = m_lookup(m_stop.get_token());
            m_secret = std::move(found.secret);
            m_failure = found.failure;
        } catch (...) {
            // A lookup that failed in a way it did not report found nothing to give.
            m_failure = StoreCause::other;
        }
        m_lookup = nullptr;
    }
    while (waitFor(m_listener.get(), POLLIN, Clock::time_point::max(), m_wake.get())) {
        const UniqueFd connection(
            accept4(m_listener.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
        if (!connection.valid() && (errno == EINTR || errno == EAGAIN || errno == ECONNABORTED))
            continue;
        // Anyone else who connects is closed at once and the channel keeps waiting.
        if (connection.valid() && !fromTheAskpass(connection.get()))
            continue;
        // One connection only: from here on nobody else can reach the channel.
        m_listener.reset();
        ::unlinkat(m_directory.get(), socketName, 0);
        if (connection.valid())
            answer(connection.get());
        wipe(m_secret);
        return;
    }
}

bool AnswerChannel::fromTheAskpass(int connection) {
    const std::optional<ucred> peer = ChannelSocket::peerOf(connection);
    if (!peer || peer->uid != m_peer)
        return false;
    pid_t parent = 0;
    {
        std::unique_lock lock(m_lock);
        m_admitted.wait_until(lock, Clock::now() + requestLimit,
                              [this] { return m_parent != 0 || m_ending; });
        if (m_ending)
            return false;
        parent = m_parent;
    }
    // ssh starts its askpass program as a child of its own; any other process of the
    // user, one that read the request from ssh's environment too, is not it.
    return parent != 0 && parentOf(peer->pid) == parent;
}

void AnswerChannel::answer(int connection) {
    const Clock::time_point deadline = Clock::now() + requestLimit;
    QByteArray received(m_request.size() + 1, '\0');
    qsizetype have = 0;
    // Reads until the line feed, one byte more than a valid request, or the peer's end.
    while (have < received.size() && (have == 0 || received[have - 1] != '\n')) {
        if (!waitFor(connection, POLLIN, deadline, m_wake.get()))
            return;
        const ssize_t got = recv(connection, received.data() + have,
                                 static_cast<size_t>(received.size() - have), 0);
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (got <= 0)
            return;
        have += got;
    }
    if (received.first(have) != m_request)
        return;
    m_asked = true;

    ChannelSocket::sendAll(connection, {m_secret.constData(), static_cast<size_t>(m_secret.size())},
                           deadline, m_wake.get());
}
