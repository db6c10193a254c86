// Remote collection overhead: OstrelSSH::execute of a one-line script against the
// test sshd, against /usr/bin/ssh started directly with the same arguments and
// environment; then the same with a pass-phrase-protected key, where ours goes the
// whole way the installed program goes (the stored pass-phrase read from the keyring
// while ssh meets the server, ssh starting the askpass wrapper and the askpass
// helper, which takes the pass-phrase from the program's channel) and the baseline
// is ssh with SSH_ASKPASS set to a script that prints the pass-phrase. Built beside
// the program, this binary finds the helper where the program does. Runs under
// tests/support/run-test.sh --keyring.
#include "bench/DirectRun.h"
#include "bench/SideBySide.h"
#include "core/base/AtomicFile.h"
#include "core/base/UuidText.h"
#include "core/credentials/store/OstrelSecrets.h"
#include "core/ssh/OstrelPaths.h"
#include "core/ssh/OstrelSSH.h"
#include "tests/support/Spawn.h"
#include "tests/support/SshServer.h"
#include "tests/support/TestMain.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <sys/resource.h>
#include <sys/wait.h>

namespace {

const QString script = QStringLiteral("printf '%s\\n' collected");
const QString expected = QStringLiteral("collected\n");

ServerProfile keyProfile(const SshServer& server, const QString& keyPath) {
    ServerProfile profile;
    profile.host = server.host();
    profile.port = server.port();
    profile.username = server.user();
    profile.auth = Auth::key;
    profile.keyPath = keyPath;
    return profile;
}

// ssh with the arguments the program gives it for the script.
std::vector<std::string> sshArgv(const OstrelSSH& ssh) {
    std::vector<std::string> argv{"/usr/bin/ssh"};
    for (const QString& argument : ssh.arguments(script))
        argv.push_back(argument.toStdString());
    return argv;
}

// The program's run of the script against ssh started directly, each checked.
void compare(const SideBySide& bench, const OstrelSSH& ssh, const std::vector<std::string>& argv,
             const std::vector<std::string>& environment) {
    bench.run(
        [&] {
            if (ssh.execute(script) != expected)
                std::abort();
        },
        [&] {
            const DirectRun run = DirectRun::run(argv, environment);
            if (!WIFEXITED(run.status) || WEXITSTATUS(run.status) != 0 ||
                run.output != expected.toStdString())
                std::abort();
        });
}

// User and system time of this process and of its children that have been waited
// for, with theirs (ssh's askpass), in milliseconds.
double cpuMilliseconds() {
    const auto of = [](int who) {
        rusage usage{};
        getrusage(who, &usage);
        const auto milliseconds = [](const timeval& time) {
            return static_cast<double>(time.tv_sec) * 1000 +
                   static_cast<double>(time.tv_usec) / 1000;
        };
        return milliseconds(usage.ru_utime) + milliseconds(usage.ru_stime);
    };
    return of(RUSAGE_SELF) + of(RUSAGE_CHILDREN);
}

void measurePassphrase(SshServer& server) {
    const QString passphrase = QStringLiteral("pass phrase of the bench key");
    const SshServer::KeyPair key = server.generateKeyPair(QStringLiteral("protected"), passphrase);
    server.authorize(key.publicKey);
    const ServerProfile profile = keyProfile(server, key.privateKey);
    const OstrelSSH ssh(profile);
    ssh.trust(ssh.scan().keys);
    OstrelSecrets::save(passphrase, uuidText(profile.id));

    const QString askpass = server.directory() + QStringLiteral("/trivial-askpass.sh");
    writeAtomically(askpass, "#!/bin/sh\necho '" + passphrase.toUtf8() + "'\n", 0700);
    const std::vector<std::string> argv = sshArgv(ssh);
    const std::vector<std::string> environment =
        environmentWith({{QStringLiteral("SSH_ASKPASS"), askpass},
                         {QStringLiteral("SSH_ASKPASS_REQUIRE"), QStringLiteral("force")},
                         {QStringLiteral("DISPLAY"), QStringLiteral("rerazidevara:0")}});

    const SideBySide bench{"pass-phrase key visit", "OstrelSSH::execute, keyring",
                           "ssh, trivial askpass", 1.03, 20};
    compare(bench, ssh, argv, environment);

    // The same visits in CPU time, which load does not stretch. Ours leaves out what
    // the keyring's own process spends on the read.
    SideBySide cpu{"pass-phrase key visit, CPU time", "OstrelSSH::execute, keyring",
                   "ssh, trivial askpass", 0, 20};
    cpu.bound = SideBySide::Bound::none;
    cpu.runSamples(
        [&] {
            const double before = cpuMilliseconds();
            if (ssh.execute(script) != expected)
                std::abort();
            return cpuMilliseconds() - before;
        },
        [&] {
            const DirectRun run = DirectRun::run(argv, environment);
            if (!WIFEXITED(run.status) || WEXITSTATUS(run.status) != 0 ||
                run.output != expected.toStdString())
                std::abort();
            return run.cpuMilliseconds;
        });
}

int measure() {
    if (OstrelPaths::askpassHelper().isEmpty()) {
        std::fputs("ssh_bench: no askpass helper beside this binary; the pass-phrase row would "
                   "measure the program's own askpass mode instead\n",
                   stderr);
        return 1;
    }
    SshServer server;
    const SshServer::KeyPair key = server.generateKeyPair(QStringLiteral("client"));
    server.authorize(key.publicKey);

    const OstrelSSH ssh(keyProfile(server, key.privateKey));
    ssh.trust(ssh.scan().keys);

    const std::vector<std::string> argv = sshArgv(ssh);
    // The profile has no stored secret, so this leaves no one-shot item behind.
    const std::vector<std::string> environment = environmentWith(ssh.environment().values);

    const SideBySide bench{"remote collection: one-line script", "OstrelSSH::execute",
                           "ssh spawned directly", 1.10, 40};
    compare(bench, ssh, argv, environment);
    measurePassphrase(server);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // Should the helper ever hand over to this binary, the program answers instead of a
    // second benchmark.
    forwardAskpass(argc, argv, RERAZIDEVARA_BINARY);
    const QCoreApplication application(argc, argv);
    try {
        return measure();
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "ssh_bench: %s\n", failure.what());
        return 1;
    }
}
