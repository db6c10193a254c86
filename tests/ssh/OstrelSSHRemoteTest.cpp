// Scans, trust and remote execution against the real test sshd on 127.0.0.1, with
// secrets in the real (throwaway) keyring and askpass answered by the built program.
#include "core/base/Errors.h"
#include "core/credentials/store/OstrelSecrets.h"
#include "core/metrics/MetricScript.h"
#include "core/ssh/OstrelSSH.h"
#include "tests/ssh/AskpassItems.h"
#include "tests/ssh/Listing.h"
#include "tests/ssh/ProcessTable.h"
#include "tests/support/FileBytes.h"
#include "tests/support/SshAgent.h"
#include "tests/support/SshServer.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <future>
#include <memory>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Holds both kinds of quotes around an apostrophe, so it prints it's only if the quoting survives
// the local argument list and the remote shell.
const QString shortScript = QStringLiteral("printf '%s\\n' \"it's\"");

// The ToolError message of a call that must fail with one.
template <typename Call> std::string toolErrorOf(Call&& call) {
    // Both fallback texts differ from the messages the tests expect, so a call that succeeds or
    // throws another type fails the comparison and says which it was.
    try {
        call();
    } catch (const ToolError& error) {
        return error.message().toStdString();
    } catch (const std::exception& other) {
        return std::string("not a ToolError: ") + describe(other).toStdString();
    }
    return "no failure";
}

// Finds the files that a scan works with. Tests call it after a scan, successful or not, and
// expect an empty list.
QStringList scanFiles(const QString& directory) {
    return QDir(directory).entryList({QStringLiteral("scan-*")}, QDir::Files | QDir::Hidden);
}

// Every test here leaves no one-shot request behind, whatever it ran.
class RemoteTest : public ::testing::Test {
protected:
    void TearDown() override {
        // Listed once and kept, because the check must see what the test left while the loop
        // further down still has to delete it.
        const QStringList left = askpassAccounts();
        EXPECT_EQ(listing(left), "");
        // Answer channels go with their run, however it ended.
        EXPECT_EQ(listing(QDir(qEnvironmentVariable("XDG_RUNTIME_DIR"))
                              .entryList({QStringLiteral("rerazidevara-askpass-*")},
                                         QDir::AllEntries | QDir::Hidden)),
                  "");
        // Gone either way, so that one failure does not spread to the next tests.
        for (const QString& account : left)
            OstrelSecrets::save(QString(), account);
        // The profile's own secret goes too, whether or not the test stored one.
        OstrelSecrets::save(QString(), uuidText(profile.id));
    }

    // Authorizes a new key on the server and points the profile at its private half. A pass-phrase
    // only encrypts the key file: the caller must store it under the profile's id as well if
    // askpass is to answer for it.
    void useKeyFile(const QString& passphrase = {}) {
        const SshServer::KeyPair pair =
            server.generateKeyPair(QStringLiteral("client"), passphrase);
        server.authorize(pair.publicKey);
        profile.auth = Auth::key;
        profile.keyPath = pair.privateKey;
    }

    // The two values are separate so that they can disagree: the first is what the server accepts,
    // the second what askpass will offer. With nullopt nothing is stored and askpass has no
    // answer.
    void usePassword(const QString& serverPassword, const std::optional<QString>& stored) {
        server.setPassword(serverPassword);
        profile.auth = Auth::password;
        if (stored)
            OstrelSecrets::save(*stored, uuidText(profile.id));
    }

    // Accepts whatever keys the server shows now, which execute() needs because ssh runs with
    // strict host key checking. Call it after useKeyFile() or usePassword(), since it builds the
    // OstrelSSH from the profile as it then stands.
    OstrelSSH trusted() const {
        const OstrelSSH ssh(profile);
        ssh.trust(ssh.scan().keys);
        return ssh;
    }

    SshServer server;
    // The initializer reads the running server's address, port and user. Members are initialized
    // in the order of their declaration, so server must stay above this one.
    ServerProfile profile = [this] {
        ServerProfile p;
        p.host = server.host();
        p.port = server.port();
        p.username = server.user();
        return p;
    }();
};

TEST_F(RemoteTest, ScanReturnsTheServersKeysAndTheirFingerprints) {
    const OstrelSSH::Scan scan = OstrelSSH(profile).scan();

    // Host keys of a server on a port other than 22 are recorded with the host in brackets and the
    // port behind it.
    const QString prefix = QStringLiteral("[127.0.0.1]:%1 ").arg(server.port());
    const QStringList lines = QString::fromUtf8(scan.keys).split(QLatin1Char('\n'));
    // Three key lines, each ended by a line feed, split into four parts of which the last is
    // empty. This is an ASSERT because the code below takes the first three parts as keys.
    ASSERT_EQ(lines.size(), 4) << scan.keys.toStdString();
    EXPECT_EQ(lines.last(), QString());
    QStringList hostKeys;
    for (const char* type : {"ed25519", "ecdsa", "rsa"}) {
        const QStringList fields =
            QString::fromUtf8(
                fileContents(server.directory() +
                             QStringLiteral("/host_%1_key.pub").arg(QLatin1String(type))))
                .split(QLatin1Char(' '));
        // A .pub file holds type, key and comment. The comment is left out, since a server does
        // not send it and the scan cannot return it.
        hostKeys << prefix + fields[0] + QLatin1Char(' ') + fields[1];
    }
    // The keys may arrive in any order, so both lists are sorted before they are compared.
    QStringList scanned = lines.mid(0, 3);
    scanned.sort();
    hostKeys.sort();
    EXPECT_EQ(listing(scanned), listing(hostKeys));

    const QStringList fingerprints = scan.fingerprints.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_EQ(fingerprints.size(), 3) << scan.fingerprints.toStdString();
    for (const QString& line : fingerprints)
        EXPECT_THAT(line.toStdString(), HasSubstr(" SHA256:"));
    EXPECT_EQ(listing(scanFiles(OstrelPaths::support())), "");
}

TEST_F(RemoteTest, ScanOfAClosedPortFindsNoKeysAndLeavesNoFile) {
    // The port was real a moment ago and now has no listener, so the scan fails at the connection.
    server.stop();

    EXPECT_EQ(toolErrorOf([&] { OstrelSSH(profile).scan(); }),
              "无法读取服务器指纹，请检查地址、端口和网络。");
    EXPECT_EQ(listing(scanFiles(OstrelPaths::support())), "");
}

TEST_F(RemoteTest, InvalidProfileStartsNothing) {
    profile.port = 0;
    // The expected text comes from validate() itself, so the test does not depend on its wording.
    const std::string expected = toolErrorOf([&] { profile.validate(true); });
    // Without this guard the test would also pass if neither validate() nor execute() objected, as
    // both would then give "no failure".
    ASSERT_NE(expected, "no failure");

    const QTemporaryDir directory;
    // Named but not created. Its absence at the end shows that execute() checks the profile before
    // it prepares any directory.
    const QString application = directory.filePath(QStringLiteral("app"));

    EXPECT_EQ(toolErrorOf([&] { OstrelSSH(profile, application).execute(shortScript); }), expected);
    EXPECT_FALSE(QFileInfo::exists(application));
}

enum class Login { keyFile, agent, passphrase, password };

// Serves both as the suffix of the test's name and as its printed form. GoogleTest accepts only
// letters, digits and underscores in such a name, and two cases may not share one. The final
// return is for values outside the enumeration.
const char* nameOf(Login login) {
    switch (login) {
    case Login::keyFile:
        return "key_file";
    case Login::agent:
        return "agent";
    case Login::passphrase:
        return "passphrase";
    case Login::password:
        return "password";
    }
    return "unknown";
}

void PrintTo(Login login, std::ostream* out) {
    *out << nameOf(login);
}

// RemoteTest has no parameter of its own, so the parameter comes in through a second base class.
class LoginTest : public RemoteTest, public ::testing::WithParamInterface<Login> {
protected:
    // The variable belongs to the whole process and would lead ssh in later tests to an agent that
    // has ended. It is cleared for all logins, also for those that never set it.
    void TearDown() override {
        ::unsetenv("SSH_AUTH_SOCK");
        RemoteTest::TearDown();
    }

    // Held by the fixture because the agent must still run when ssh connects, after the switch
    // block that starts it has ended.
    std::unique_ptr<SshAgent> agent;
};

// The whole first contact: scan, trust, then the metric collection.
TEST_P(LoginTest, CollectsMetricsAfterTrust) {
    switch (GetParam()) {
    case Login::keyFile:
        useKeyFile();
        break;
    case Login::agent: {
        // ssh would look for default identities in the account's real home, which
        // holds none the server knows; the agent's key is the only way in.
        const SshServer::KeyPair pair = server.generateKeyPair(QStringLiteral("agent_key"));
        server.authorize(pair.publicKey);
        agent = std::make_unique<SshAgent>();
        agent->add(pair.privateKey);
        ::setenv("SSH_AUTH_SOCK", agent->socket().toLocal8Bit().constData(), 1);
        // The key path stays empty, so the command line has no IdentitiesOnly=yes, and ssh may
        // offer the agent's key.
        profile.auth = Auth::key;
        break;
    }
    case Login::passphrase:
        useKeyFile(QStringLiteral("pass phrase of the key"));
        // A key's pass-phrase is kept under the same account as a password would be, so askpass
        // finds either in the same way.
        OstrelSecrets::save(QStringLiteral("pass phrase of the key"), uuidText(profile.id));
        break;
    case Login::password:
        usePassword(QStringLiteral("password of the account"),
                    QStringLiteral("password of the account"));
        break;
    }

    // One statement covers scan, trust and run. The OstrelSSH is a temporary, and the text must
    // not depend on it afterwards.
    const QString text = trusted().execute(MetricScript::build({}));

    try {
        const ServerSnapshot snapshot = MetricScript::parse(text);
        EXPECT_FALSE(snapshot.hostname.isEmpty());
    } catch (const ToolError& error) {
        // Adds the collected text to the failure, since the parser's message alone does not show
        // what the server sent.
        ADD_FAILURE() << error.message().toStdString() << "\n" << text.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(OstrelSSH, LoginTest,
                         ::testing::Values(Login::keyFile, Login::agent, Login::passphrase,
                                           Login::password),
                         [](const auto& info) { return nameOf(info.param); });

enum class Refusal { wrongPassword, missingSecret, changedHostKey };

const char* nameOf(Refusal refusal) {
    switch (refusal) {
    case Refusal::wrongPassword:
        return "wrong_password";
    case Refusal::missingSecret:
        return "missing_secret";
    case Refusal::changedHostKey:
        return "host_key_changed";
    }
    return "unknown";
}

void PrintTo(Refusal refusal, std::ostream* out) {
    *out << nameOf(refusal);
}

class RefusalTest : public RemoteTest, public ::testing::WithParamInterface<Refusal> {};

// ssh's own complaint reaches the user unchanged, and nothing is trusted anew.
TEST_P(RefusalTest, ReportsSshsOwnText) {
    // Ends in a carriage return and a line feed, as ssh writes it. The exact comparison below
    // therefore also shows that execute() does not trim the text.
    const std::string denied = server.user().toStdString() +
                               "@127.0.0.1: Permission denied "
                               "(publickey,password,keyboard-interactive).\r\n";
    switch (GetParam()) {
    case Refusal::wrongPassword:
        // The server accepts "right" while the store holds "wrong", so askpass does answer and the
        // refusal comes from the server.
        usePassword(QStringLiteral("right"), QStringLiteral("wrong"));
        break;
    case Refusal::missingSecret:
        usePassword(QStringLiteral("right"), std::nullopt);
        break;
    case Refusal::changedHostKey:
        // ssh gives up before authentication and never asks for this one.
        useKeyFile();
        OstrelSecrets::save(QStringLiteral("never asked for"), uuidText(profile.id));
        break;
    }
    // Trust is given before the keys are replaced. In the other order the new keys would be the
    // trusted ones and the login would succeed.
    const OstrelSSH ssh = trusted();
    // The bytes are kept so that the last check can show that a failed run leaves the trusted keys
    // as they were.
    const QByteArray knownHosts = fileContents(ssh.knownHosts());
    if (GetParam() == Refusal::changedHostKey)
        server.replaceHostKeys();

    const std::string message = toolErrorOf([&] { ssh.execute(shortScript); });

    // Only the beginning, the headline and the end are checked, because ssh's warning also carries
    // a fingerprint and a file path that differ from run to run.
    if (GetParam() == Refusal::changedHostKey) {
        EXPECT_THAT(message, StartsWith("@@@@"));
        EXPECT_THAT(message, HasSubstr("REMOTE HOST IDENTIFICATION HAS CHANGED!"));
        EXPECT_THAT(message, ::testing::EndsWith("Host key verification failed.\r\n"));
    } else {
        EXPECT_EQ(message, denied);
    }
    EXPECT_EQ(fileContents(ssh.knownHosts()), knownHosts);
}

INSTANTIATE_TEST_SUITE_P(OstrelSSH, RefusalTest,
                         ::testing::Values(Refusal::wrongPassword, Refusal::missingSecret,
                                           Refusal::changedHostKey),
                         [](const auto& info) { return nameOf(info.param); });

// How each way a run ends reaches the caller.
struct Outcome {
    const char* name;
    QString script;
    std::chrono::seconds timeout;
    // Exactly one of text and error must be set: the test reads error without a check whenever
    // text has no value. A set but empty text is still a result, as in the case of silent success.
    std::optional<QString> text;  // the result, or
    std::optional<QString> error; // the ToolError's message
};

void PrintTo(const Outcome& outcome, std::ostream* out) {
    *out << outcome.name;
}

// The key needs no pass-phrase, so ssh never asks for the stored one: its one-shot
// copy must still be gone after every outcome (RemoteTest::TearDown).
class OutcomeTest : public RemoteTest, public ::testing::WithParamInterface<Outcome> {
protected:
    // Runs before the test body calls trusted(), so the profile already names its key and the
    // secret is in place when the OstrelSSH is made.
    void SetUp() override {
        useKeyFile();
        OstrelSecrets::save(QStringLiteral("never asked for"), uuidText(profile.id));
    }
};

TEST_P(OutcomeTest, MapsTheRun) {
    const Outcome& outcome = GetParam();
    const OstrelSSH ssh = trusted();

    // Tests whether a text is expected, not whether it is non-empty, so QString() goes down this
    // branch.
    if (outcome.text) {
        EXPECT_EQ(ssh.execute(outcome.script, {}, outcome.timeout), *outcome.text);
    } else {
        EXPECT_EQ(toolErrorOf([&] { ssh.execute(outcome.script, {}, outcome.timeout); }),
                  outcome.error->toStdString());
    }
}

// "e" with a combining acute accent: one user-perceived character, two UTF-16 units.
const QString accented = QStringLiteral("e\u0301");

// The long failure prints 10,000 accented letters of 3 bytes, 30,000 bytes and thus far under the
// output cap, and keeps 6,000 of them, or 12,000 UTF-16 units; cutting at 6,000 units would leave
// only 3,000. That text comes from standard output, so a failing run reports it when ssh itself
// says nothing, and a fixed message when there is no output at all. The cap case writes 1,100,000
// bytes against 1 MiB, which is 1,048,576. The last case sleeps three times as long as its
// timeout.
INSTANTIATE_TEST_SUITE_P(
    OstrelSSH, OutcomeTest,
    ::testing::Values(
        Outcome{"apostrophes_reach_the_remote_shell", shortScript, 35s, QStringLiteral("it's\n"),
                std::nullopt},
        Outcome{"silent_success_is_empty_text", QStringLiteral("exit 0"), 35s, QString(),
                std::nullopt},
        Outcome{"silent_failure", QStringLiteral("exit 3"), 35s, std::nullopt,
                QStringLiteral("SSH 命令执行失败。")},
        Outcome{"failure_text_keeps_6000_characters",
                QStringLiteral("awk 'BEGIN { for (i = 0; i < 10000; i++) printf \"e\\314\\201\"; "
                               "exit 3 }'"),
                35s, std::nullopt, accented.repeated(6000)},
        Outcome{"output_cap_stops_the_run_and_says_so",
                QStringLiteral("head -c 1100000 /dev/zero | tr '\\0' x"), 35s, std::nullopt,
                QStringLiteral("服务器输出超过 1 MiB 的上限，已停止读取。")},
        Outcome{"time_out", QStringLiteral("sleep 3"), 1s, std::nullopt,
                QStringLiteral("SSH 连接或采集超时。")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RemoteTest, KeepingTheNewestOutputReadsPastTheCap) {
    useKeyFile();
    const OstrelSSH ssh = trusted();
    // 2 MiB of lines of 1,024 bytes, then the newest line.
    const QString script = QStringLiteral(
        "awk 'BEGIN { line = sprintf(\"%1023s\", \"\"); for (i = 0; i < 2048; i++) print line; "
        "print \"newest\" }'");
    // The same excess makes execute() fail with the cap message; this call reads to the end and
    // drops from the front instead.
    const OstrelSSH::Newest past = ssh.executeKeepingNewest(script);
    EXPECT_TRUE(past.olderDropped);
    // The output is plain ASCII, so a count of characters equals a count of bytes. The kept text
    // fills the limit exactly and is not shortened to a line boundary.
    EXPECT_EQ(past.text.size(), ProcessRunner::outputLimit);
    // The line feed in front shows that the last line is whole and follows another one.
    EXPECT_TRUE(past.text.endsWith(QStringLiteral("\nnewest\n")));

    // Below the limit the text comes back complete, and the flag tells the caller that nothing was
    // dropped.
    const OstrelSSH::Newest within = ssh.executeKeepingNewest(QStringLiteral("printf 'a\\nb\\n'"));
    EXPECT_FALSE(within.olderDropped);
    EXPECT_EQ(within.text, QStringLiteral("a\nb\n"));
}

TEST_F(RemoteTest, StopRequestEndsSshWithCancellation) {
    useKeyFile();
    OstrelSecrets::save(QStringLiteral("never asked for"), uuidText(profile.id));
    const OstrelSSH ssh = trusted();
    std::stop_source stop;
    // The lambda uses ssh and stop by reference. The future is declared after both, so it is
    // destroyed first, and its destructor waits for the run even when an ASSERT leaves the test
    // early.
    auto run = std::async(std::launch::async,
                          [&] { ssh.execute(QStringLiteral("sleep 5"), stop.get_token()); });
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    // Waits until ssh is really there. A stop requested earlier could end the run before it starts
    // a process, and the test would show nothing about ending one.
    while (!ProcessTable::hasChild(QStringLiteral("/usr/bin/ssh")) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    ASSERT_TRUE(ProcessTable::hasChild(QStringLiteral("/usr/bin/ssh"))) << "ssh never started";

    stop.request_stop();

    ASSERT_EQ(run.wait_for(10s), std::future_status::ready) << "ssh outlived the stop request";
    // get() rethrows what the run threw. The type matters, because sleep 5 could also end by
    // itself within the ten seconds allowed above.
    EXPECT_THROW(run.get(), CancellationError);
    // By the time the caller sees the cancellation, ssh must be gone and not merely have been
    // signalled.
    EXPECT_FALSE(ProcessTable::hasChild(QStringLiteral("/usr/bin/ssh")));
}

// The password travels only through the keyring and askpass's standard output.
TEST_F(RemoteTest, SecretStaysOutOfCommandLinesEnvironmentsAndFiles) {
    // Unusual enough that a match in a process or a file can only be this password.
    const QString password = QStringLiteral("unmistakable-password-7f3a");
    usePassword(password, password);
    const OstrelSSH ssh = trusted();

    // The command holds the connection until the test has looked ten times while it
    // ran (within 30 s): a fixed pause would leave a loaded machine fewer looks.
    const QTemporaryDir marks;
    // Client and server share one machine, so files can serve as signals between the test and the
    // remote command. They lie outside the support directory that is searched below.
    const QString started = marks.filePath(QStringLiteral("started"));
    const QString release = marks.filePath(QStringLiteral("release"));
    // Creates the first mark, then polls for the second in steps of 0.05 s, at most 600 times,
    // which gives the 30 s. It prints "done" either way, so the count of looks has to show whether
    // the test kept up.
    const QString script =
        QStringLiteral(": > %1; i=0; while [ ! -e %2 ] && [ $i -lt 600 ]; do sleep 0.05; "
                       "i=$((i + 1)); done; printf done")
            .arg(OstrelPaths::quote(started), OstrelPaths::quote(release));
    auto run = std::async(std::launch::async, [&] { return ssh.execute(script); });
    QStringList exposed;
    int looks = 0;
    int looksWhileRunning = 0;
    // The first look comes before any wait, so the time in which ssh connects and askpass hands
    // over the password is watched as well.
    do {
        // Read before the search begins, so a look counts as one during the run only if the
        // command had started before it.
        const bool running = QFileInfo::exists(started);
        exposed << ProcessTable::exposing(password.toUtf8());
        // The whole tree is searched anew each time, since a file that exists only briefly would
        // be missed by one search at the end.
        QDirIterator files(OstrelPaths::support(), QDir::Files | QDir::Hidden,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString file = files.next();
            if (fileContents(file).contains(password.toUtf8()))
                exposed << file;
        }
        ++looks;
        // Opening the file for writing creates it, which is the signal to finish. The comparison
        // with 10 holds only once, so the file is made a single time.
        if (running && ++looksWhileRunning == 10)
            QFile(release).open(QIODevice::WriteOnly);
    } while (run.wait_for(2ms) != std::future_status::ready);

    EXPECT_EQ(run.get(), QStringLiteral("done"));
    EXPECT_GE(looksWhileRunning, 10);
    // More than ten looks in all means that at least one fell outside the ten counted, before the
    // command started or after its release.
    EXPECT_GT(looks, 10);
    // The same place may turn up in many looks; one mention is enough for the failure text.
    exposed.removeDuplicates();
    EXPECT_EQ(listing(exposed), "");
}

// ssh reads its -o value as a configuration line and expands "%" tokens in the file
// name: a data directory holding such characters still works after the trust.
TEST_F(RemoteTest, DirectoryWithPercentQuotesAndBackslashesWorksAfterTrust) {
    useKeyFile();
    const QTemporaryDir root;
    // The name already holds a doubled percent sign. Both must be doubled again for ssh, or it
    // would read the pair as one and look for another file.
    const OstrelSSH ssh(profile, root.filePath(QStringLiteral("data %h %% \"q\" \\b $x")));
    ssh.trust(ssh.scan().keys);
    // trust() writes to the plain path while ssh reads the escaped one. With strict checking on
    // and the global file set to /dev/null, the login succeeds only if both mean the same file.
    EXPECT_EQ(ssh.execute(shortScript), QStringLiteral("it's\n"));
}

// "${NAME}" is expanded too, and nothing escapes it: refused before anything is
// scanned, confirmed or written.
TEST_F(RemoteTest, DirectoryWithAVariableIsRefusedBeforeTheScan) {
    useKeyFile();
    const QTemporaryDir root;
    const QString directory = root.filePath(QStringLiteral("data ${HOME}"));
    const OstrelSSH ssh(profile, directory);
    const std::string refusal = "known_hosts 路径不能包含 ${。";
    // scan() does not need the known_hosts file to fetch keys, but it must refuse too, or the user
    // would confirm keys that can never be used.
    EXPECT_EQ(toolErrorOf([&] { ssh.scan(); }), refusal);
    EXPECT_EQ(toolErrorOf([&] { ssh.execute(shortScript); }), refusal);
    // Neither of the two refused calls may have created the directory on its way.
    EXPECT_FALSE(QFileInfo::exists(directory));
}

// Another process of the user that reads the channel and the request from ssh's
// environment and connects before ssh's askpass does gets nothing, and the login
// goes through: the channel serves only the askpass that ssh started.
TEST_F(RemoteTest, ChannelTurnsAwayAProcessThatIsNotSshsAskpass) {
    const QString password = QStringLiteral("password of the account");
    usePassword(password, password);
    const OstrelSSH ssh = trusted();

    auto run = std::async(std::launch::async, [&] { return ssh.execute(shortScript); });
    bool connected = false;
    QByteArray received;
    std::optional<QByteArray> channel;
    std::optional<QByteArray> request;
    // Until ssh runs with both values; the askpass cannot start before ssh has met the
    // server, which takes far longer than one look.
    while (!channel || !request) {
        // The wait of 1 ms is the pause between looks and also the way out: if the run ends before
        // both values were seen, the loop would otherwise never finish.
        ASSERT_NE(run.wait_for(1ms), std::future_status::ready) << "ssh ended unseen";
        // Stays empty until a child process running ssh has the variable. Both values are read
        // again in each round.
        channel = ProcessTable::childEnvironment(QStringLiteral("/usr/bin/ssh"),
                                                 "RERAZIDEVARA_ASKPASS_CHANNEL");
        request = ProcessTable::childEnvironment(QStringLiteral("/usr/bin/ssh"),
                                                 "RERAZIDEVARA_ASKPASS_REQUEST");
    }
    {
        // The connection comes from the test process, which has the same user as ssh's askpass but
        // was not started by ssh. Only that difference can turn it away.
        const int intruder = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // Strictly less leaves room for the terminating zero, which is already there because the
        // structure was zeroed.
        ASSERT_LT(static_cast<size_t>(channel->size()), sizeof(address.sun_path));
        std::memcpy(address.sun_path, channel->constData(), static_cast<size_t>(channel->size()));
        connected =
            connect(intruder, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
        // Sends the genuine request in the form the channel reads, one line ended by a line feed,
        // so a refusal cannot be due to a wrong identifier.
        const QByteArray line = *request + '\n';
        // The channel may close before the line is sent. MSG_NOSIGNAL turns that into an error
        // result; the default signal would end the whole test program.
        if (connected && send(intruder, line.constData(), static_cast<size_t>(line.size()),
                              MSG_NOSIGNAL) == line.size()) {
            char chunk[256];
            // Reads until the other side closes or the connection breaks. Either way, what came
            // before is kept, so even a partial answer would show.
            for (ssize_t got = 0; (got = recv(intruder, chunk, sizeof(chunk), 0)) > 0;)
                received.append(chunk, got);
        }
        close(intruder);
    }

    // Without a connection the empty answer below would prove nothing, so this is checked first.
    EXPECT_TRUE(connected) << "the askpass came first; nothing was shown";
    EXPECT_EQ(received, QByteArray());
    // The turned-away connection must not have used up the request: ssh's own askpass still gets
    // the password afterwards and the command runs.
    EXPECT_EQ(run.get(), QStringLiteral("it's\n"));
}

} // namespace
