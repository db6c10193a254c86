#include "core/runner/ChildProcess.h"

#include "core/base/Errors.h"

#include <cerrno>
#include <fcntl.h>
#include <map>
#include <signal.h>
#include <string_view>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

// glibc 2.36's <sys/pidfd.h> lacks the C linkage block its other headers have.
extern "C" {
#include <sys/pidfd.h>
}

namespace {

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

// What the child needs between fork and exec, all of it prepared before the fork.
struct LaunchPlan {
    const char* executable;
    char* const* argv;
    char* const* envp;
    int output;
    int report;
    pid_t parent;
};

[[noreturn]] void failLaunch(int report) noexcept {
    const int error = errno;
    [[maybe_unused]] const ssize_t written = ::write(report, &error, sizeof error);
    ::_exit(127);
}

// Runs in the child of a vfork in a threaded process, on this process's memory: only
// async-signal-safe calls until the exec, and no writes but to its own locals.
[[noreturn]] void becomeChild(const LaunchPlan& plan) noexcept {
    // Killed when the thread that forked it ends, which includes every way this
    // process can die, SIGKILL and crashes too. That thread waits for the child
    // (ProcessRunner::run) and so cannot end first while the process lives.
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0)
        failLaunch(plan.report);
    // The process may have died before the line above; nobody would signal then.
    if (::getppid() != plan.parent)
        ::_exit(127);
    // A session of its own makes the child leader of a new process group, so that
    // cancelling reaches the grandchildren that hold the pipe as well.
    if (::setsid() < 0)
        failLaunch(plan.report);

    // Both above 2 first: either may be 0, 1 or 2 when this process started with
    // standard descriptors closed, and the dup2 calls below would overwrite it.
    const int report = ::fcntl(plan.report, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    if (report < 0)
        failLaunch(plan.report);
    const int output = ::fcntl(plan.output, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    if (output < 0 || ::dup2(output, STDOUT_FILENO) < 0 || ::dup2(output, STDERR_FILENO) < 0)
        failLaunch(report);
    const int null = ::open("/dev/null", O_RDONLY);
    if (null < 0 || (null != STDIN_FILENO && ::dup2(null, STDIN_FILENO) < 0))
        failLaunch(report);
    // Descriptors other threads opened without O_CLOEXEC must not reach the program.
    const auto kept = static_cast<unsigned>(report);
    if ((kept > STDERR_FILENO + 1 && ::close_range(STDERR_FILENO + 1, kept - 1, 0) != 0) ||
        ::close_range(kept + 1, ~0U, 0) != 0)
        failLaunch(report);

    // The exec resets caught signals by itself, but one pending now would run this
    // process's handler in the child once unblocked; an ignored SIGPIPE would be
    // inherited by the program.
    struct sigaction defaults {};
    defaults.sa_handler = SIG_DFL;
    for (int signal = 1; signal < NSIG; ++signal) {
        struct sigaction current {};
        if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler == SIG_DFL)
            continue;
        if (current.sa_handler != SIG_IGN || signal == SIGPIPE)
            ::sigaction(signal, &defaults, nullptr);
    }
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);

    ::execve(plan.executable, plan.argv, plan.envp);
    failLaunch(report);
}

// vfork, not fork: the child borrows this process's memory until its exec instead
// of having the page tables copied, which for a window process of 100 MB took
// 19 ms instead of 2 ms per launch and held up its other threads meanwhile. The
// child writes nothing but its own stack frames below this one.
[[gnu::noinline]] pid_t startChild(const LaunchPlan& plan) {
    const pid_t pid = ::vfork();
    if (pid == 0)
        becomeChild(plan);
    return pid;
}

void reap(pid_t pid) {
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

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
    const std::vector<char*> argv = pointers(command.arguments);
    const std::vector<char*> envp = pointers(command.environment);
    const QString executable = QString::fromStdString(command.executable);
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        throw SystemError(errno, executable);
    UniqueFd reportRead(report[0]);
    UniqueFd reportWrite(report[1]);

    const LaunchPlan plan{command.executable.c_str(), argv.data(), envp.data(), output,
                          reportWrite.get(),          ::getpid()};
    // Blocked across the vfork, so that no handler of this process ever runs in the
    // child; the child unblocks them only once their dispositions are the defaults.
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &previous);
    const pid_t pid = startChild(plan);
    const int forkError = errno;
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (pid < 0)
        throw SystemError(forkError, executable);

    reportWrite.reset();
    // End-of-file means the exec succeeded (the descriptor closed on exec); an int is
    // the errno of the step that failed, after which the child exits at once.
    int launchError = 0;
    ssize_t count = 0;
    do {
        count = ::read(reportRead.get(), &launchError, sizeof launchError);
    } while (count < 0 && errno == EINTR);
    if (count != 0) {
        reap(pid);
        throw SystemError(count == sizeof launchError ? launchError : EIO, executable);
    }

    UniqueFd pidfd(pidfd_open(pid, 0));
    if (!pidfd.valid()) {
        const int error = errno;
        ::kill(-pid, SIGKILL);
        reap(pid);
        throw SystemError(error, executable);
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
