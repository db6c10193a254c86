// The ssh command line, the askpass environment and trust, without a server.
#include "core/base/Errors.h"
#include "core/credentials/askpass/AnswerChannel.h"
#include "core/credentials/client/ChannelRequest.h"
#include "core/credentials/store/OstrelSecrets.h"
#include "core/ssh/OstrelSSH.h"
#include "tests/ssh/AskpassItems.h"
#include "tests/ssh/Listing.h"
#include "tests/support/FileBytes.h"
#include "tests/support/FileMode.h"
#include "tests/support/RuntimeOverride.h"
#include "tests/support/TestProvider.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Builds the 25 arguments that open the expected command line in all shapes: three plain ones,
// then eleven "-o" pairs. The path goes between double quotes exactly as given, so pass only paths
// without percent signs, quotes or backslashes; KnownHostsOption covers how those are escaped.
QStringList fixedBlock(const QString& knownHosts) {
    return {QStringLiteral("-F"),
            QStringLiteral("/dev/null"),
            QStringLiteral("-T"),
            QStringLiteral("-o"),
            QStringLiteral("ConnectTimeout=10"),
            QStringLiteral("-o"),
            QStringLiteral("ConnectionAttempts=1"),
            QStringLiteral("-o"),
            QStringLiteral("ServerAliveInterval=10"),
            QStringLiteral("-o"),
            QStringLiteral("ServerAliveCountMax=1"),
            QStringLiteral("-o"),
            QStringLiteral("StrictHostKeyChecking=yes"),
            QStringLiteral("-o"),
            QStringLiteral("UserKnownHostsFile=\"%1\"").arg(knownHosts),
            QStringLiteral("-o"),
            QStringLiteral("GlobalKnownHostsFile=/dev/null"),
            QStringLiteral("-o"),
            QStringLiteral("ForwardAgent=no"),
            QStringLiteral("-o"),
            QStringLiteral("ClearAllForwardings=yes"),
            QStringLiteral("-o"),
            QStringLiteral("NumberOfPasswordPrompts=1"),
            QStringLiteral("-o"),
            QStringLiteral("LogLevel=ERROR")};
}

// Six arguments that follow the fixed block for key logins. They leave ssh no method but the
// public key, so a refused key cannot turn into a password prompt.
const QStringList keyBlock{
    QStringLiteral("-o"), QStringLiteral("PreferredAuthentications=publickey"),
    QStringLiteral("-o"), QStringLiteral("PasswordAuthentication=no"),
    QStringLiteral("-o"), QStringLiteral("KbdInteractiveAuthentication=no")};

// Fills in the fields that the command line is built from and leaves the id as the profile's own
// default. Tests must therefore read the id from the profile when they need a file name or a
// secret's account.
ServerProfile sampleProfile(Auth auth, const QString& keyPath) {
    ServerProfile profile;
    profile.host = QStringLiteral("127.0.0.1");
    profile.port = 2222;
    profile.username = QStringLiteral("deploy");
    profile.auth = auth;
    profile.keyPath = keyPath;
    return profile;
}

// One row of the argument table. The authentication list holds what stands between the fixed block
// and the destination, including the options that a key path or an override adds.
struct Shape {
    const char* name;
    Auth auth;
    QString keyPath;
    bool withOverride;
    QStringList authentication; // blocks 2 and 3
    // The total written out as a literal, so that a change made alike to the code and to the
    // expected lists still shows.
    qsizetype count;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in failure messages
// instead of its raw bytes.
void PrintTo(const Shape& shape, std::ostream* out) {
    *out << shape.name;
}

class ArgumentShapes : public ::testing::TestWithParam<Shape> {};

TEST_P(ArgumentShapes, FiveBlocksInOrder) {
    const Shape& shape = GetParam();
    // The space in this path, and in the application directory below, shows that the quoted option
    // keeps such a path as one file name.
    const QString override = QStringLiteral("/tmp/with space/known_hosts");
    const OstrelSSH ssh(sampleProfile(shape.auth, shape.keyPath), QStringLiteral("/tmp/app dir"),
                        shape.withOverride ? std::optional(override) : std::nullopt);
    // An override is used as it stands and the application directory then plays no part. Otherwise
    // the file lies in that directory and carries the profile's id, which keeps the host keys of
    // different profiles apart.
    const QString knownHosts = shape.withOverride ? override
                                                  : QStringLiteral("/tmp/app dir/known_hosts_") +
                                                        uuidText(ssh.profile().id);
    EXPECT_EQ(ssh.knownHosts(), knownHosts);

    // The "--" ends option parsing, so a host that begins with a dash cannot be read as an option.
    // The command is wrapped for /bin/sh in single quotes, and an apostrophe inside it becomes
    // '\'' (close, escaped quote, reopen): echo 'a b' turns into 'echo '\''a b'\'''.
    const QStringList expected = fixedBlock(knownHosts) + shape.authentication +
                                 QStringList{QStringLiteral("-p"),
                                             QStringLiteral("2222"),
                                             QStringLiteral("-l"),
                                             QStringLiteral("deploy"),
                                             QStringLiteral("--"),
                                             QStringLiteral("127.0.0.1"),
                                             QStringLiteral("/bin/sh -c 'echo '\\''a b'\\'''")};
    const QStringList arguments = ssh.arguments(QStringLiteral("echo 'a b'"));
    EXPECT_EQ(arguments, expected);
    EXPECT_EQ(arguments.size(), shape.count);
}

// The counts add up as 25 fixed arguments, the authentication list and 7 for the destination. A
// bare key gives 25 + 6 + 7 = 38, a key path adds 4 for 42, the password list has 4 for 36, and
// the override adds 2 for 40. The tilde must be expanded before ssh sees the path, and a password
// login drops the key path altogether.
INSTANTIATE_TEST_SUITE_P(
    OstrelSSH, ArgumentShapes,
    ::testing::Values(
        Shape{"key_without_path", Auth::key, QString(), false, keyBlock, 38},
        Shape{"key_with_tilde_path", Auth::key, QStringLiteral("~/keys/id_ed25519"), false,
              keyBlock + QStringList{QStringLiteral("-i"),
                                     QDir::homePath() + QStringLiteral("/keys/id_ed25519"),
                                     QStringLiteral("-o"), QStringLiteral("IdentitiesOnly=yes")},
              42},
        Shape{"password_ignores_key_path",
              Auth::password,
              QStringLiteral("~/keys/id_ed25519"),
              false,
              {QStringLiteral("-o"),
               QStringLiteral("PreferredAuthentications=password,keyboard-interactive"),
               QStringLiteral("-o"), QStringLiteral("PubkeyAuthentication=no")},
              36},
        Shape{"override_adds_batch_mode", Auth::key, QString(), true,
              keyBlock + QStringList{QStringLiteral("-o"), QStringLiteral("BatchMode=yes")}, 40}),
    [](const auto& info) { return std::string(info.param.name); });

// ssh reads the option's value as a configuration line and then expands "%" in the
// file name: the path must come out of both as it went in.
TEST(KnownHostsOption, EscapesWhatSshWouldReadDifferently) {
    // Unescaped, the directory reads /tmp/%h "q" \b $x. The percent sign must be doubled and the
    // quotes and the backslash must each gain a backslash, while a dollar sign without a brace
    // stays as it is.
    const OstrelSSH ssh(sampleProfile(Auth::key, QString()),
                        QStringLiteral("/tmp/%h \"q\" \\b $x"));
    // Index 14 is the value after the sixth "-o": three plain arguments, five pairs, then the "-o"
    // at 13. An option added ahead of it in the fixed block moves this index.
    EXPECT_EQ(ssh.arguments(QString()).at(14),
              QStringLiteral("UserKnownHostsFile=\"/tmp/%%h \\\"q\\\" \\\\b $x/known_hosts_") +
                  uuidText(ssh.profile().id) + QLatin1Char('"'));
}

class EnvironmentTest : public ::testing::Test {
protected:
    // Saving a null string is how an entry is dropped from the store. This runs after a failed
    // assertion too, so neither the profile's secret nor a one-shot request reaches the next test.
    void TearDown() override {
        OstrelSecrets::save(QString(), uuidText(profile.id));
        for (const QString& account : askpassAccounts())
            OstrelSecrets::save(QString(), account);
    }

    // Two levels below the temporary directory and not created here, so environment() has to make
    // the whole path itself.
    QString directory() const { return temporary.filePath(QStringLiteral("app/nested")); }

    QTemporaryDir temporary;
    // The id of this profile is also the account under which the tests store its secret, so the
    // same object must serve for saving, running and cleaning up.
    ServerProfile profile = sampleProfile(Auth::password, QString());
};

TEST_F(EnvironmentTest, WritesTheWrapperAndNamesAFreshRequest) {
    const OstrelSSH ssh(profile, directory());
    const OstrelSSH::Environment first = ssh.environment();
    // A second call on the same object, needed only to show at the end that a request identifier
    // is not reused.
    const OstrelSSH::Environment second = ssh.environment();

    const QString wrapper = directory() + QStringLiteral("/askpass.sh");
    // The wrapper has to start the program that is running now, which in this test is the test
    // binary itself. Resolving the link gives the path that must appear in the script.
    const QString executable = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    // The path stands in single quotes for the shell, and "$@" hands ssh's prompt on as it came,
    // spaces included.
    EXPECT_EQ(fileContents(wrapper),
              QStringLiteral("#!/bin/sh\nexec '%1' --askpass \"$@\"\n").arg(executable).toUtf8());
    // ssh executes the wrapper directly, so the owner needs the execute bit; group and others get
    // nothing on the file or its directory.
    EXPECT_EQ(modeOf(wrapper), 0700u);
    EXPECT_EQ(modeOf(directory()), 0700u);

    ASSERT_TRUE(first.requestID);
    // 44 characters are a prefix of 8 and the 36 of a UUID with its hyphens. mid(8) below cuts the
    // prefix off, so that the upper-case check looks at the UUID alone.
    EXPECT_EQ(first.requestID->size(), 44);
    EXPECT_TRUE(OstrelSecrets::validRequestID(*first.requestID));
    const QString uuid = first.requestID->mid(8);
    EXPECT_EQ(uuid, uuid.toUpper());
    ASSERT_TRUE(first.channel);
    // The whole map is compared, so an additional variable fails the test as surely as a missing
    // one. "force" makes ssh use the askpass program even when it has a terminal.
    const EnvironmentValues expected{
        {QStringLiteral("SSH_ASKPASS"), wrapper},
        {QStringLiteral("SSH_ASKPASS_REQUIRE"), QStringLiteral("force")},
        {QStringLiteral("DISPLAY"), QStringLiteral("rerazidevara:0")},
        {QStringLiteral("RERAZIDEVARA_ASKPASS_REQUEST"), *first.requestID},
        {QStringLiteral("RERAZIDEVARA_ASKPASS_CHANNEL"), first.channel->path()},
    };
    EXPECT_EQ(first.values, expected);
    ASSERT_TRUE(second.requestID);
    EXPECT_NE(*second.requestID, *first.requestID);
    // No stored secret: the request is named but nothing is stored under it.
    EXPECT_EQ(listing(askpassAccounts()), "");
}

// The secret stays in this process, behind the channel: the store gets no copy.
TEST_F(EnvironmentTest, HandsTheStoredSecretOverTheChannelOnly) {
    // The line feed shows that an answer is not cut at the end of its first line.
    const QString secret = QStringLiteral("pass phrase\nwith a line feed");
    OstrelSecrets::save(secret, uuidText(profile.id));

    // The OstrelSSH is a temporary and gone after this statement. The channel must go on answering
    // from the returned Environment, which therefore has to outlive the request below.
    const OstrelSSH::Environment environment = OstrelSSH(profile, directory()).environment();

    ASSERT_TRUE(environment.requestID);
    // False because no copy lies in the store, although the request can be answered: the flag
    // speaks of the store, not of the channel.
    EXPECT_FALSE(environment.holdsSecret);
    ASSERT_TRUE(environment.channel);
    EXPECT_EQ(environment.values.value(QStringLiteral("RERAZIDEVARA_ASKPASS_CHANNEL")),
              environment.channel->path());
    // This process stands in for an askpass program started by its own parent.
    environment.channel->admitChildrenOf(getppid());
    const std::optional<SecretBuffer> answer = requestFromChannel(
        environment.channel->path().toStdString(), environment.requestID->toStdString());
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->view(), secret.toStdString());
    EXPECT_FALSE(environment.storeFailureAsked());
    EXPECT_EQ(listing(askpassAccounts()), "");
}

// Without a channel the copy goes to the provider's in-memory collection; a provider
// without one gets none, and the run cannot go on: the channel's failure says why.
TEST_F(EnvironmentTest, WithoutAChannelTheCopyWaitsInTheSessionCollection) {
    const QString secret = QStringLiteral("pass phrase");
    OstrelSecrets::save(secret, uuidText(profile.id));
    // While this object is in place XDG_RUNTIME_DIR counts as unset, so no channel can be made. It
    // needs a name, since a temporary would end with its own statement, before environment() is
    // called.
    const RuntimeOverride noRuntime(std::nullopt);

    // Which half runs depends on the provider under test. Both start from the same stored secret,
    // and the first must end in an error that leaves no request behind.
    if (!providerHasSessionCollection()) {
        try {
            OstrelSSH(profile, directory()).environment();
            // Reached only if environment() returned. An exception of another type is not caught
            // here and fails the test through GoogleTest.
            ADD_FAILURE() << "no failure";
        } catch (const ToolError& error) {
            // The message joins the store's failure with the reason why no channel could be made,
            // so the user learns of both.
            EXPECT_EQ(error.message(),
                      QStringLiteral("无法保存钥匙串凭据：9。XDG_RUNTIME_DIR 未设置，"
                                     "无法为 ssh 建立传递密码的私有通道。"));
        }
        EXPECT_EQ(listing(askpassAccounts()), "");
        return;
    }
    const OstrelSSH::Environment environment = OstrelSSH(profile, directory()).environment();
    ASSERT_TRUE(environment.requestID);
    EXPECT_TRUE(environment.holdsSecret);
    EXPECT_FALSE(environment.channel);
    EXPECT_FALSE(environment.values.contains(QStringLiteral("RERAZIDEVARA_ASKPASS_CHANNEL")));
    // The listing equals the identifier alone, so exactly one copy exists and it lies under the
    // account that ssh's environment names.
    EXPECT_EQ(listing(askpassAccounts()), environment.requestID->toStdString());
    EXPECT_EQ(OstrelSecrets::read(*environment.requestID), secret);
    // No run follows that would use up the copy, so the test drops it itself.
    OstrelSecrets::save(QString(), *environment.requestID);
}

TEST_F(EnvironmentTest, OverrideNeverAsksAndWritesNothing) {
    // A secret is stored on purpose: with an override it must stay unused, which the missing
    // request and the empty account list show.
    OstrelSecrets::save(QStringLiteral("secret"), uuidText(profile.id));
    const QString override = temporary.filePath(QStringLiteral("external_known_hosts"));

    const OstrelSSH::Environment environment =
        OstrelSSH(profile, directory(), override).environment();

    // This is the single variable set. Together with BatchMode=yes on the command line it keeps
    // ssh from prompting in any way.
    EXPECT_EQ(environment.values, (EnvironmentValues{{QStringLiteral("SSH_ASKPASS_REQUIRE"),
                                                      QStringLiteral("never")}}));
    EXPECT_FALSE(environment.requestID);
    // The listing is empty both for a directory that does not exist and for one with nothing in
    // it. Hidden entries are included so that a dot file would show.
    EXPECT_EQ(
        listing(
            QDir(directory()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)),
        "");
    EXPECT_EQ(listing(askpassAccounts()), "");
}

class TrustTest : public ::testing::Test {
protected:
    QTemporaryDir directory;
    ServerProfile profile = sampleProfile(Auth::key, QString());
};

TEST_F(TrustTest, ReplacesTheWholeFileWithOwnerOnlyAccess) {
    const OstrelSSH ssh(profile, directory.path());
    // Two old lines against one new line below: appending, or replacing only the line with the
    // same key type, would leave the ssh-rsa entry behind.
    ssh.trust("[127.0.0.1]:2222 ssh-ed25519 AAAAold\n[127.0.0.1]:2222 ssh-rsa AAAAold\n");
    // Widens the file to 0644 first. The 0600 at the end then proves that trust() sets the mode
    // itself and does not keep what it finds.
    ASSERT_TRUE(QFile::setPermissions(ssh.knownHosts(), QFile::ReadOwner | QFile::WriteOwner |
                                                            QFile::ReadGroup | QFile::ReadOther));

    ssh.trust("[127.0.0.1]:2222 ssh-ed25519 AAAAnew\n");

    EXPECT_EQ(fileContents(ssh.knownHosts()), "[127.0.0.1]:2222 ssh-ed25519 AAAAnew\n");
    EXPECT_EQ(modeOf(ssh.knownHosts()), 0600u);
}

TEST_F(TrustTest, RefusesToWriteAnOverride) {
    const QString override = directory.filePath(QStringLiteral("external"));
    {
        // The inner scope closes the file, so its content is on disk before OstrelSSH sees it.
        QFile file(override);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("external keys\n");
    }
    const OstrelSSH ssh(profile, directory.path(), override);

    try {
        ssh.trust("[127.0.0.1]:2222 ssh-ed25519 AAAAnew\n");
        ADD_FAILURE() << "trust wrote an override";
    } catch (const ToolError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("不允许覆盖外部 known_hosts。"));
    }
    // The refusal has to come before the file is opened for writing, since a truncated file would
    // fail here as well.
    EXPECT_EQ(fileContents(override), "external keys\n");
}

TEST_F(TrustTest, TrustedFromTheTrustUntilForgotten) {
    const OstrelSSH ssh(profile, directory.path());
    // With no known_hosts file yet, isTrusted() answers false and does not throw.
    EXPECT_FALSE(ssh.isTrusted());
    ssh.trust("[127.0.0.1]:2222 ssh-ed25519 AAAAkey\n");
    EXPECT_TRUE(ssh.isTrusted());
    ssh.forget();
    EXPECT_FALSE(ssh.isTrusted());
    // forget() removes the file itself and does not merely empty it.
    EXPECT_FALSE(QFile::exists(ssh.knownHosts()));
}

TEST_F(TrustTest, NeverForgetsAnOverride) {
    const QString override = directory.filePath(QStringLiteral("external"));
    {
        QFile file(override);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("external keys\n");
    }
    const OstrelSSH ssh(profile, directory.path(), override);
    // The content is no valid host key line, yet the override counts as trusted: isTrusted() does
    // not look for this profile's host in it.
    EXPECT_TRUE(ssh.isTrusted());
    // On an override forget() returns quietly and leaves the file alone, unlike trust(), which
    // throws.
    ssh.forget();
    EXPECT_EQ(fileContents(override), "external keys\n");
}

} // namespace
