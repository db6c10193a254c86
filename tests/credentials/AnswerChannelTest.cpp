// The private channel through which the program answers an askpass process, driven
// the way ssh starts them by both programs that answer: the askpass helper and the
// built program in askpass mode. No Secret Service is involved.
#include "core/credentials/askpass/AnswerChannel.h"

#include "core/base/Errors.h"
#include "tests/credentials/ChildRun.h"
#include "tests/credentials/TestAccounts.h"
#include "tests/support/RuntimeOverride.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <memory>
#include <optional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

const QByteArray secret = QByteArrayLiteral("pass\nphrase 密码 ");

QStringList channelDirectories() {
    return QDir(qEnvironmentVariable("XDG_RUNTIME_DIR"))
        .entryList({QStringLiteral("rerazidevara-askpass-*")}, QDir::AllEntries | QDir::Hidden);
}

QProcessEnvironment askpassEnvironment(const QString& channel, const QString& request) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("RERAZIDEVARA_ASKPASS_CHANNEL"), channel);
    environment.insert(QStringLiteral("RERAZIDEVARA_ASKPASS_REQUEST"), request);
    environment.insert(QStringLiteral("DISPLAY"), QStringLiteral("rerazidevara:0"));
    // Nothing may fall back to a keyring: there is none to ask.
    environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    return environment;
}

// A program that answers ssh's askpass request and its first argument: the helper is
// told the program it would hand over to without a channel.
struct Answerer {
    const char* name;
    QString program;
    QString first;
};

const Answerer answerers[] = {
    {"program", QStringLiteral(RERAZIDEVARA_BINARY), QStringLiteral("--askpass")},
    {"helper", QStringLiteral(RERAZIDEVARA_ASKPASS_HELPER), QStringLiteral(RERAZIDEVARA_BINARY)},
};

ChildResult askpass(const QString& channel, const QString& request,
                    const Answerer& answerer = answerers[0]) {
    return runChild(answerer.program, {answerer.first, QStringLiteral("Password:")},
                    askpassEnvironment(channel, request));
}

// A connection that says nothing, held open as long as the object lives.
class SilentPeer {
public:
    explicit SilentPeer(const QString& path)
        : m_fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray bytes = path.toUtf8();
        std::memcpy(address.sun_path, bytes.constData(), static_cast<size_t>(bytes.size()));
        m_connected =
            connect(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    }
    ~SilentPeer() { close(m_fd); }
    SilentPeer(const SilentPeer&) = delete;
    SilentPeer& operator=(const SilentPeer&) = delete;
    bool connected() const { return m_connected; }

private:
    int m_fd;
    bool m_connected = false;
};

void expectRefused(const ChildResult& result) {
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, QByteArray());
    EXPECT_EQ(result.err, QByteArray());
}

class AnswerChannelTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(qEnvironmentVariable("XDG_RUNTIME_DIR").isEmpty())
            << "run through tests/support/run-test.sh";
    }
    void TearDown() override { EXPECT_EQ(channelDirectories().join(u' ').toStdString(), ""); }

    const QString request = newRequestAccount();
};

TEST_F(AnswerChannelTest, AnswersTheRequestOnceFromA0700DirectoryWithASocketFile) {
    for (const Answerer& answerer : answerers) {
        SCOPED_TRACE(answerer.name);
        const QString request = newRequestAccount();
        AnswerChannel channel(request, secret);
        channel.admitChildrenOf(getpid());
        const QFileInfo socketFile(channel.path());
        struct stat status {};
        ASSERT_EQ(lstat(channel.path().toUtf8().constData(), &status), 0);
        EXPECT_TRUE(S_ISSOCK(status.st_mode)) << "a file-system socket, never an abstract one";
        EXPECT_EQ(socketFile.absolutePath(),
                  QFileInfo(socketFile.absolutePath()).absoluteFilePath());
        EXPECT_TRUE(
            socketFile.absolutePath().startsWith(qEnvironmentVariable("XDG_RUNTIME_DIR") + u'/'));
        ASSERT_EQ(stat(socketFile.absolutePath().toUtf8().constData(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, 0700u);

        const ChildResult first = askpass(channel.path(), request, answerer);
        EXPECT_EQ(first.status, 0);
        EXPECT_EQ(first.out, secret + '\n');
        EXPECT_EQ(first.err, QByteArray());
        EXPECT_FALSE(QFileInfo::exists(channel.path()))
            << "the socket goes with its one connection";

        expectRefused(askpass(channel.path(), request, answerer));
    }
}

enum class Refusal { wrongRequest, failedCredentialCheck, secondConnection, afterTheRun };

const char* nameOf(Refusal refusal) {
    switch (refusal) {
    case Refusal::wrongRequest:
        return "wrong_request";
    case Refusal::failedCredentialCheck:
        return "failed_credential_check";
    case Refusal::secondConnection:
        return "second_connection";
    case Refusal::afterTheRun:
        return "after_the_run";
    }
    return "unknown";
}

class ChannelRefusal : public AnswerChannelTest, public testing::WithParamInterface<Refusal> {};

// Each refusal gives nothing away, and the channel is spent afterwards: not even the
// right request gets the secret any more.
TEST_P(ChannelRefusal, AnswersNothing) {
    for (const Answerer& answerer : answerers) {
        SCOPED_TRACE(answerer.name);
        const QString request = newRequestAccount();
        const auto askpass = [&answerer](const QString& path, const QString& id) {
            return ::askpass(path, id, answerer);
        };
        // Served only for a user id that is not this one: this process fails the check.
        const uid_t peer = GetParam() == Refusal::failedCredentialCheck ? geteuid() + 1 : geteuid();
        auto channel = std::make_unique<AnswerChannel>(request, secret, peer);
        channel->admitChildrenOf(getpid());
        const QString path = channel->path();
        QProcess first;
        switch (GetParam()) {
        case Refusal::wrongRequest:
            expectRefused(askpass(path, newRequestAccount()));
            break;
        case Refusal::failedCredentialCheck:
            expectRefused(askpass(path, request));
            break;
        case Refusal::secondConnection:
            // A child of this process, as an askpass would be, that says nothing.
            first.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--probe"), QStringLiteral("connect"), path});
            ASSERT_TRUE(first.waitForReadyRead(30'000));
            ASSERT_EQ(first.readLine(), QByteArray("connected\n"));
            expectRefused(askpass(path, request));
            break;
        case Refusal::afterTheRun:
            channel.reset();
            EXPECT_FALSE(QFileInfo::exists(path));
            break;
        }
        expectRefused(askpass(path, request));
        first.closeWriteChannel();
        first.waitForFinished(30'000);
        channel.reset();
    }
}

INSTANTIATE_TEST_SUITE_P(Channel, ChannelRefusal,
                         testing::Values(Refusal::wrongRequest, Refusal::failedCredentialCheck,
                                         Refusal::secondConnection, Refusal::afterTheRun),
                         [](const auto& info) { return nameOf(info.param); });

// Another user's process cannot even reach the socket (the directory is 0700), and
// would fail the credential check if it could. Switching users needs root, as CI runs.
TEST_F(AnswerChannelTest, AnotherUsersProcessGetsNothing) {
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can start a process as another user";
    for (const Answerer& answerer : answerers) {
        SCOPED_TRACE(answerer.name);
        const QString request = newRequestAccount();
        AnswerChannel channel(request, secret);
        channel.admitChildrenOf(getpid());
        const ChildResult other =
            runChild(QStringLiteral("/usr/bin/setpriv"),
                     {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                      QStringLiteral("--clear-groups"), answerer.program, answerer.first,
                      QStringLiteral("Password:")},
                     askpassEnvironment(channel.path(), request));
        expectRefused(other);
        // It never got through: the channel still answers its own user.
        const ChildResult own = askpass(channel.path(), request, answerer);
        EXPECT_EQ(own.status, 0);
        EXPECT_EQ(own.out, secret + '\n');
    }
}

// Started with standard descriptors closed, the askpass process must not hand the
// answer to whatever file took descriptor 1; without a standard output it answers
// nobody and leaves the channel to a proper request.
TEST_F(AnswerChannelTest, ClosedStandardDescriptorsAnswerOnlyARealOutput) {
    for (const Answerer& answerer : answerers) {
        SCOPED_TRACE(answerer.name);
        const QString request = newRequestAccount();
        AnswerChannel channel(request, secret);
        channel.admitChildrenOf(getpid());
        const auto withClosed = [&](const char* redirections) {
            return runChild(
                QStringLiteral("/bin/sh"),
                {QStringLiteral("-c"),
                 QStringLiteral("exec %1 \"$0\" \"$1\" Password:").arg(QLatin1String(redirections)),
                 answerer.program, answerer.first},
                askpassEnvironment(channel.path(), request));
        };

        expectRefused(withClosed("0<&- 1>&- 2>&-"));
        EXPECT_TRUE(QFileInfo::exists(channel.path())) << "nothing connected to the channel";

        const ChildResult answered = withClosed("0<&- 2>&-");
        EXPECT_EQ(answered.status, 0);
        EXPECT_EQ(answered.out, secret + '\n');
        EXPECT_EQ(answered.err, QByteArray());
    }
}

// A program killed in the middle of a run cannot remove its channel; the next launch
// does, but never the channel of a process that still runs.
TEST_F(AnswerChannelTest, LeftoversOfAKilledProcessGoAtTheNextLaunch) {
    for (const int signal : {SIGKILL, SIGTERM}) {
        SCOPED_TRACE(signal);
        QProcess holder;
        holder.start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("--probe"), QStringLiteral("channel"), request,
                      QString::fromUtf8(secret)});
        ASSERT_TRUE(holder.waitForReadyRead(30'000)) << "the probe served no channel";
        const QString leftover = QString::fromUtf8(holder.readLine().trimmed());
        ASSERT_TRUE(QFileInfo::exists(leftover));
        ::kill(static_cast<pid_t>(holder.processId()), signal);
        ASSERT_TRUE(holder.waitForFinished(30'000));
        ASSERT_TRUE(QFileInfo::exists(leftover)) << "nothing left to show the clean-up with";

        const AnswerChannel live(newRequestAccount(), secret);
        AnswerChannel::removeLeftovers();
        EXPECT_FALSE(QFileInfo::exists(QFileInfo(leftover).absolutePath()));
        EXPECT_TRUE(QFileInfo::exists(live.path())) << "a running channel was removed";
    }
}

// Runs script with /bin/sh as the user nobody, who shares nothing with this one.
ChildResult asAnotherUser(const QString& script) {
    return runChild(QStringLiteral("/usr/bin/setpriv"),
                    {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                     QStringLiteral("--clear-groups"), QStringLiteral("/bin/sh"),
                     QStringLiteral("-c"), script},
                    QProcessEnvironment::systemEnvironment());
}

QString channelMessage(const QString& reason) {
    return QStringLiteral("无法保存钥匙串凭据：9。") + reason +
           QStringLiteral("，无法为 ssh 建立传递密码的私有通道。");
}

std::string constructionFailure(const QString& request) {
    try {
        const AnswerChannel channel(request, secret);
        return "no failure";
    } catch (const ToolError& failure) {
        return failure.message().toStdString();
    }
}

// A directory another user may enter, as the victim's and the shared ones are here.
class SharedPlaces : public AnswerChannelTest {
protected:
    void SetUp() override {
        AnswerChannelTest::SetUp();
        ASSERT_EQ(geteuid(), 0u) << "starting a process as another user needs root, as CI runs";
        ASSERT_TRUE(base.isValid());
        ASSERT_EQ(chmod(QFile::encodeName(base.path()).constData(), 0755), 0);
        // The victim's private directory, holding a file named as a channel's socket.
        ASSERT_TRUE(QDir().mkdir(victim(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QFile planted(victim() + QStringLiteral("/socket"));
        ASSERT_TRUE(planted.open(QIODevice::WriteOnly));
    }

    QString at(const char* name) const { return base.path() + u'/' + QLatin1String(name); }
    QString victim() const { return at("victim"); }
    bool victimIntact() const { return QFileInfo::exists(victim() + QStringLiteral("/socket")); }

    QTemporaryDir base;
};

struct RuntimeCase {
    const char* name;
    // The value of XDG_RUNTIME_DIR, "{BASE}" for the test's directory; none unsets it.
    std::optional<QByteArray> value;
    // Made at "{BASE}/run" before the channel is asked for.
    enum class Make { nothing, directory, link, foreign } make;
    mode_t mode;
    // The reason given, "{RUN}" for the directory's path.
    const char* reason;
};

class RuntimeRefusal : public AnswerChannelTest, public testing::WithParamInterface<RuntimeCase> {};

// Every way XDG_RUNTIME_DIR can be unfit for the channel is said in words, and no
// channel is made.
TEST_P(RuntimeRefusal, SaysWhatIsWrongWithTheDirectory) {
    const RuntimeCase& c = GetParam();
    QTemporaryDir base;
    ASSERT_TRUE(base.isValid());
    // Long enough for a socket path beyond sun_path's 108 bytes.
    const QString longName = QString(90, u'x');
    const QString run = base.path() + (c.name == std::string("too_long") ? u'/' + longName
                                                                         : QStringLiteral("/run"));
    const QByteArray runBytes = QFile::encodeName(run);
    switch (c.make) {
    case RuntimeCase::Make::nothing:
        break;
    case RuntimeCase::Make::directory:
    case RuntimeCase::Make::foreign:
        ASSERT_EQ(mkdir(runBytes.constData(), 0700), 0);
        ASSERT_EQ(chmod(runBytes.constData(), c.mode), 0);
        if (c.make == RuntimeCase::Make::foreign) {
            ASSERT_EQ(geteuid(), 0u) << "giving a directory to another user needs root";
            ASSERT_EQ(chown(runBytes.constData(), 65534, 65534), 0);
        }
        break;
    case RuntimeCase::Make::link:
        ASSERT_EQ(mkdir(QFile::encodeName(base.path() + QStringLiteral("/real")).constData(), 0700),
                  0);
        ASSERT_EQ(symlink("real", runBytes.constData()), 0);
        break;
    }
    std::optional<QByteArray> value = c.value;
    if (value)
        value->replace("{BASE}", QFile::encodeName(base.path()));
    if (value && c.name == std::string("too_long"))
        *value = runBytes;
    const RuntimeOverride runtime(value);

    EXPECT_EQ(constructionFailure(request),
              channelMessage(QString::fromUtf8(c.reason).replace(QStringLiteral("{RUN}"), run))
                  .toStdString());
    EXPECT_EQ(QDir(run).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size(),
              0);
}

INSTANTIATE_TEST_SUITE_P(
    Channel, RuntimeRefusal,
    testing::Values(
        RuntimeCase{"unset", std::nullopt, RuntimeCase::Make::nothing, 0, "XDG_RUNTIME_DIR 未设置"},
        RuntimeCase{"relative", QByteArray("run"), RuntimeCase::Make::nothing, 0,
                    "XDG_RUNTIME_DIR（run）不是绝对路径"},
        RuntimeCase{"missing", QByteArray("{BASE}/run"), RuntimeCase::Make::nothing, 0,
                    "无法打开运行目录 {RUN}（No such file or directory）"},
        RuntimeCase{"world_writable", QByteArray("{BASE}/run"), RuntimeCase::Make::directory, 0777,
                    "运行目录 {RUN} 的权限是 0777，应为 0700"},
        RuntimeCase{"sticky", QByteArray("{BASE}/run"), RuntimeCase::Make::directory, 01777,
                    "运行目录 {RUN} 的权限是 1777，应为 0700"},
        RuntimeCase{"link", QByteArray("{BASE}/run"), RuntimeCase::Make::link, 0,
                    "运行目录 {RUN} 是符号链接"},
        RuntimeCase{"another_users", QByteArray("{BASE}/run"), RuntimeCase::Make::foreign, 0700,
                    "运行目录 {RUN} 不属于当前用户"},
        RuntimeCase{"too_long", QByteArray("{BASE}"), RuntimeCase::Make::directory, 0700,
                    "运行目录 {RUN} 的路径太长，套接字的路径超过 107 字节"}),
    [](const auto& info) { return std::string(info.param.name); });

// In a runtime directory everyone may write to, another user plants a link under the
// name of a dead channel, leading to the victim's directory: neither the launch's
// clean-up nor a login removes anything there. Once the directory is the user's own
// again, the link that was left is still no channel.
TEST_F(SharedPlaces, APlantedLinkLeadsNowhere) {
    const QString shared = at("shared");
    ASSERT_TRUE(QDir().mkdir(shared));
    ASSERT_EQ(chmod(QFile::encodeName(shared).constData(), 0777), 0);
    const QString link = shared + QStringLiteral("/rerazidevara-askpass-2147483647-x");
    const ChildResult planted =
        asAnotherUser(QStringLiteral("ln -s '%1' '%2'").arg(victim(), link));
    ASSERT_EQ(planted.status, 0) << planted.err.toStdString();
    const RuntimeOverride runtime(QFile::encodeName(shared));

    AnswerChannel::removeLeftovers();
    EXPECT_TRUE(victimIntact());
    EXPECT_EQ(constructionFailure(request),
              channelMessage(QStringLiteral("运行目录 %1 的权限是 0777，应为 0700").arg(shared))
                  .toStdString());
    EXPECT_TRUE(victimIntact());

    ASSERT_EQ(chmod(QFile::encodeName(shared).constData(), 0700), 0);
    AnswerChannel::removeLeftovers();
    EXPECT_TRUE(victimIntact());
    EXPECT_TRUE(QFileInfo(link).isSymLink());
}

// The runtime directory is the user's, but its parent lets another user move it
// away and put a directory of their own, with a link to the victim's directory under
// the channel's name, in its place. The channel removes its own socket and directory
// where they really are and nothing behind the link; an askpass that follows the old
// path reaches no channel and gets nothing.
TEST_F(SharedPlaces, ASwappedDirectoryIsNeverTheOneTouched) {
    const QString parent = at("parent");
    ASSERT_TRUE(QDir().mkdir(parent));
    ASSERT_EQ(chmod(QFile::encodeName(parent).constData(), 0777), 0);
    const QString run = parent + QStringLiteral("/run");
    ASSERT_EQ(mkdir(QFile::encodeName(run).constData(), 0700), 0);
    const RuntimeOverride runtime(QFile::encodeName(run));

    auto channel = std::make_unique<AnswerChannel>(request, secret);
    channel->admitChildrenOf(getpid());
    const QString name = QFileInfo(QFileInfo(channel->path()).absolutePath()).fileName();
    const ChildResult swapped = asAnotherUser(
        QStringLiteral("mv '%1' '%2/moved' && mkdir -m 0777 '%1' && ln -s '%3' '%1/%4'")
            .arg(run, parent, victim(), name));
    ASSERT_EQ(swapped.status, 0) << swapped.err.toStdString();
    ASSERT_TRUE(QFileInfo::exists(parent + QStringLiteral("/moved/") + name));

    expectRefused(askpass(channel->path(), request));
    channel.reset();
    EXPECT_TRUE(victimIntact());
    EXPECT_FALSE(QFileInfo::exists(parent + QStringLiteral("/moved/") + name));
    EXPECT_TRUE(QFileInfo(run + u'/' + name).isSymLink());
}

// A process of the same user that connects first, this test process itself or an
// askpass that ssh did not start, is turned away without spending the channel: the
// askpass that the run started still gets its answer.
TEST_F(AnswerChannelTest, ASameUserProcessThatIsNotTheAskpassIsTurnedAway) {
    for (const Answerer& answerer : answerers) {
        SCOPED_TRACE(answerer.name);
        const QString request = newRequestAccount();
        AnswerChannel channel(request, secret);
        channel.admitChildrenOf(getpid());

        const SilentPeer intruder(channel.path());
        ASSERT_TRUE(intruder.connected());
        // Started by a shell, not by the process the channel serves the children of.
        const ChildResult grandchild =
            runChild(QStringLiteral("/bin/sh"),
                     {QStringLiteral("-c"), QStringLiteral("\"$0\" \"$1\" Password:; exit $?"),
                      answerer.program, answerer.first},
                     askpassEnvironment(channel.path(), request));
        expectRefused(grandchild);

        const ChildResult own = askpass(channel.path(), request, answerer);
        EXPECT_EQ(own.status, 0);
        EXPECT_EQ(own.out, secret + '\n');
    }
}

} // namespace
