#include "core/runner/ChildProcess.h"

#include "core/base/Errors.h"

#include <cerrno>
#include <fcntl.h>
#include <map>
#include <signal.h>
#include <spawn.h>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>

// glibc 2.36's <sys/pidfd.h> lacks the C linkage block its other headers have.
extern "C" {
#include <sys/pidfd.h>
}

namespace {

void check(int result) {
    if (result != 0)
        throw SystemError(result);
}

std::string encode(const QString& text, const QString& executable) {
    const QByteArray bytes = text.toUtf8();
    // A NUL would silently cut the string short in the child.
    if (bytes.contains('\0'))
        throw SystemError(EINVAL, executable);
    return bytes.toStdString();
}

std::vector<char*> pointers(const std::vector<std::string>& strings) {
    std::vector<char*> result;
    result.reserve(strings.size() + 1);
    for (const std::string& s : strings)
        result.push_back(const_cast<char*>(s.c_str()));
    result.push_back(nullptr);
    return result;
}

struct FileActions {
    FileActions() { check(posix_spawn_file_actions_init(&value)); }
    ~FileActions() { posix_spawn_file_actions_destroy(&value); }
    FileActions(const FileActions&) = delete;
    FileActions& operator=(const FileActions&) = delete;
    posix_spawn_file_actions_t value;
};

struct Attributes {
    Attributes() { check(posix_spawnattr_init(&value)); }
    ~Attributes() { posix_spawnattr_destroy(&value); }
    Attributes(const Attributes&) = delete;
    Attributes& operator=(const Attributes&) = delete;
    posix_spawnattr_t value;
};

int waitPidfd(int pidfd, int options, siginfo_t& info) {
    while (::waitid(static_cast<idtype_t>(P_PIDFD), static_cast<id_t>(pidfd), &info, options) !=
           0) {
        if (errno != EINTR)
            return errno;
    }
    return 0;
}

} // namespace

ChildProcess::Command ChildProcess::prepare(const QString& executable, const QStringList& arguments,
                                            const EnvironmentValues& environment) {
    Command command;
    command.executable = encode(executable, executable);
    command.arguments.push_back(command.executable);
    for (const QString& argument : arguments)
        command.arguments.push_back(encode(argument, executable));

    std::map<std::string, std::string, std::less<>> given;
    for (auto it = environment.begin(); it != environment.end(); ++it) {
        std::string key = encode(it.key(), executable);
        if (key.empty() || key.find('=') != std::string::npos)
            throw SystemError(EINVAL, executable);
        given.emplace(std::move(key), encode(it.value(), executable));
    }
    // Read, never changed: setenv in a threaded process races with every getenv.
    for (char** entry = environ; *entry; ++entry) {
        const std::string_view inherited(*entry);
        if (!given.contains(inherited.substr(0, inherited.find('='))))
            command.environment.emplace_back(inherited);
    }
    for (const auto& [key, value] : given)
        command.environment.push_back(key + '=' + value);
    return command;
}

std::shared_ptr<ChildProcess> ChildProcess::spawn(const Command& command, int output) {
    FileActions actions;
    // The duplicates come before /dev/null is opened on 0, in case output is 0 itself.
    check(posix_spawn_file_actions_adddup2(&actions.value, output, STDOUT_FILENO));
    check(posix_spawn_file_actions_adddup2(&actions.value, output, STDERR_FILENO));
    check(posix_spawn_file_actions_addopen(&actions.value, STDIN_FILENO, "/dev/null", O_RDONLY, 0));
    // Descriptors other threads opened without O_CLOEXEC must not reach the child.
    check(posix_spawn_file_actions_addclosefrom_np(&actions.value, STDERR_FILENO + 1));

    Attributes attributes;
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigset_t mask;
    sigemptyset(&mask);
    check(posix_spawnattr_setsigdefault(&attributes.value, &defaults));
    check(posix_spawnattr_setsigmask(&attributes.value, &mask));
    // A session of its own makes the child leader of a new process group, so that
    // cancelling reaches the grandchildren that hold the pipe as well.
    check(posix_spawnattr_setflags(
        &attributes.value, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSID));

    const std::vector<char*> argv = pointers(command.arguments);
    const std::vector<char*> envp = pointers(command.environment);
    pid_t pid = 0;
    // glibc reports a failed exec through the result, with the child already reaped.
    if (const int error = posix_spawn(&pid, command.executable.c_str(), &actions.value,
                                      &attributes.value, argv.data(), envp.data());
        error != 0)
        throw SystemError(error, QString::fromStdString(command.executable));

    UniqueFd pidfd(pidfd_open(pid, 0));
    if (!pidfd.valid()) {
        const int error = errno;
        ::kill(-pid, SIGKILL);
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        throw SystemError(error, QString::fromStdString(command.executable));
    }
    return std::make_shared<ChildProcess>(pid, std::move(pidfd));
}

ChildProcess::ChildProcess(pid_t pid, UniqueFd pidfd)
    : m_pid(pid)
    , m_pidfd(std::move(pidfd)) {}

ChildProcess::~ChildProcess() {
    if (m_reaped)
        return;
    ::kill(-m_pid, SIGKILL);
    siginfo_t info{};
    waitPidfd(m_pidfd.get(), WEXITED, info);
}

std::int32_t ChildProcess::wait() {
    siginfo_t info{};
    // WNOWAIT leaves the child a zombie: its pid, and with it the group id, stay
    // reserved until the reap below, which signalGroup cannot overtake.
    int error = waitPidfd(m_pidfd.get(), WEXITED | WNOWAIT, info);
    const std::lock_guard guard(m_lock);
    if (error == 0)
        error = waitPidfd(m_pidfd.get(), WEXITED, info);
    // After a failed wait the child is not ours to wait for or signal any more.
    m_reaped = true;
    if (error != 0)
        throw SystemError(error);
    // The exit code for CLD_EXITED, the signal number for CLD_KILLED and CLD_DUMPED.
    return info.si_status;
}

bool ChildProcess::signalGroup(int signal) {
    const std::lock_guard guard(m_lock);
    if (m_reaped)
        return false;
    ::kill(-m_pid, signal);
    return true;
}
