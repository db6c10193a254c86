// Remote collection overhead: OstrelSSH::execute of a one-line script against the
// test sshd, against /usr/bin/ssh started directly with the same arguments and
// environment. Runs under tests/support/run-test.sh --keyring.
#include "bench/DirectRun.h"
#include "bench/SideBySide.h"
#include "core/ssh/OstrelSSH.h"
#include "tests/support/Spawn.h"
#include "tests/support/SshServer.h"
#include "tests/support/TestMain.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <sys/wait.h>

namespace {

const QString script = QStringLiteral("printf '%s\\n' collected");
const QString expected = QStringLiteral("collected\n");

int measure() {
    SshServer server;
    const SshServer::KeyPair key = server.generateKeyPair(QStringLiteral("client"));
    server.authorize(key.publicKey);

    ServerProfile profile;
    profile.host = server.host();
    profile.port = server.port();
    profile.username = server.user();
    profile.auth = Auth::key;
    profile.keyPath = key.privateKey;
    const OstrelSSH ssh(profile);
    ssh.trust(ssh.scan().keys);

    std::vector<std::string> argv{"/usr/bin/ssh"};
    for (const QString& argument : ssh.arguments(script))
        argv.push_back(argument.toStdString());
    // The profile has no stored secret, so this leaves no one-shot item behind.
    const std::vector<std::string> environment = environmentWith(ssh.environment().values);

    const SideBySide bench{"remote collection: one-line script", "OstrelSSH::execute",
                           "ssh spawned directly", 1.10, 40};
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
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // Should ssh ever ask, the real askpass answers instead of a second benchmark.
    forwardAskpass(argc, argv, RERAZIDEVARA_BINARY);
    const QCoreApplication application(argc, argv);
    try {
        return measure();
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "ssh_bench: %s\n", failure.what());
        return 1;
    }
}
