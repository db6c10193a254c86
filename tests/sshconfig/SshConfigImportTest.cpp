// The import's list for configuration files in the test's home, each alias resolved
// by the real ssh -G.
#include "core/base/Errors.h"
#include "core/sshconfig/ImportCandidate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

const QString jumpReason = QStringLiteral("需要跳板机，暂不支持");
const QString presentReason = QStringLiteral("已在服务器列表中");
const QString invalidReason = QStringLiteral("请填写有效的主机、端口和用户名；主机不含 ssh://。");

struct File {
    // Relative to the home directory; "{HOME}" in content becomes its path.
    const char* path;
    QByteArray content;
};

struct Case {
    const char* name;
    QList<File> files;
    // Empty files made in the home directory, for identity files that exist.
    QStringList keys;
    // "user@host:port" of profiles already saved.
    QStringList existing;
    // One line per candidate: label | user@host:port | key path | reason.
    QStringList rows;
};

QString home() {
    return QDir::homePath();
}

void clearHome() {
    for (const QString& entry :
         QDir(home()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
        const QString path = home() + u'/' + entry;
        if (QFileInfo(path).isDir() && !QFileInfo(path).isSymLink())
            QDir(path).removeRecursively();
        else
            QFile::remove(path);
    }
}

void writeHomeFile(const QString& relative, const QByteArray& content) {
    const QString path = home() + u'/' + relative;
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    QByteArray bytes = content;
    file.write(bytes.replace("{HOME}", QFile::encodeName(home())));
}

ServerProfile savedProfile(const QString& address) {
    const qsizetype at = address.indexOf(u'@');
    const qsizetype colon = address.lastIndexOf(u':');
    ServerProfile profile;
    profile.username = address.left(at);
    profile.host = address.mid(at + 1, colon - at - 1);
    profile.port = address.mid(colon + 1).toLongLong();
    return profile;
}

QString rowOf(const ImportCandidate& candidate) {
    const QString address = candidate.profile ? candidate.profile->address() : QString();
    const QString key = candidate.profile ? candidate.profile->keyPath : QString();
    return candidate.label + QStringLiteral(" | ") + address + QStringLiteral(" | ") + key +
           QStringLiteral(" | ") + candidate.reason;
}

QByteArray manyHosts(int count) {
    QByteArray text;
    for (int i = 1; i <= count; ++i)
        text += QStringLiteral("Host node%1\n  HostName 10.1.%2.%3\n")
                    .arg(i)
                    .arg(i / 250)
                    .arg(i % 250)
                    .toUtf8();
    return text + "Host *\n  User ops\n";
}

QStringList manyRows(int count) {
    QStringList rows;
    for (int i = 1; i <= count; ++i)
        rows.append(
            QStringLiteral("node%1 | ops@10.1.%2.%3:22 |  | ").arg(i).arg(i / 250).arg(i % 250));
    return rows;
}

// Over the limit by one byte; ssh itself reads it without complaint.
QByteArray oversized() {
    QByteArray text = "Host big-alias\n  HostName 10.0.6.9\n";
    const QByteArray comment = "# " + QByteArray(76, 'x') + "\n";
    while (text.size() + comment.size() <= 1'048'576)
        text += comment;
    return text + QByteArray(1'048'577 - text.size(), '#');
}

const Case cases[] = {
    {"IncludeGlobsInFileOrder",
     {{".ssh/config", "Include conf.d/*.conf ~/other.conf\n"
                      "Host first\n  HostName 10.0.0.1\n"
                      "Host last\n  HostName 10.0.0.9\n"
                      "Host *\n  User ops\n"},
      {".ssh/conf.d/b.conf", "Host b-host\n  HostName 10.0.0.3\n  Port 2202\n"},
      {".ssh/conf.d/a.conf", "Host a-host\n  HostName 10.0.0.2\n"},
      {".ssh/conf.d/notes.txt", "Host never-read\n"},
      {"other.conf", "host=tilde-host\n  hostname 10.0.0.4\n"}},
     {},
     {},
     {"a-host | ops@10.0.0.2:22 |  | ", "b-host | ops@10.0.0.3:2202 |  | ",
      "tilde-host | ops@10.0.0.4:22 |  | ", "first | ops@10.0.0.1:22 |  | ",
      "last | ops@10.0.0.9:22 |  | "}},
    {"MatchBlocksAndPatterns",
     {{".ssh/config", "Match host api.prod\n  User matched\n"
                      "Host *.prod !db.prod web?\n  User prodder\n  Port 2222\n"
                      "Host api.prod db.prod\n"
                      "Match user nobody\n  HostName 10.9.9.9\n"
                      "Host after-match # a comment\n  HostName 10.0.1.1\n"
                      "Host *\n  User ops\n"}},
     {},
     {},
     {"api.prod | matched@api.prod:2222 |  | ", "db.prod | ops@db.prod:22 |  | ",
      "after-match | ops@10.0.1.1:22 |  | "}},
    {"JumpHostsAreRefused",
     {{".ssh/config", "Host bastion\n  HostName 10.0.2.1\n"
                      "Host inner\n  HostName 10.0.2.2\n  ProxyJump bastion\n"
                      "Host piped\n  HostName 10.0.2.3\n  ProxyCommand nc %h %p\n"
                      "Host direct\n  HostName 10.0.2.4\n  ProxyJump none\n"
                      "Host *\n  User ops\n"}},
     {},
     {},
     {"bastion | ops@10.0.2.1:22 |  | ", "inner | ops@10.0.2.2:22 |  | " + jumpReason,
      "piped | ops@10.0.2.3:22 |  | " + jumpReason, "direct | ops@10.0.2.4:22 |  | "}},
    {"IdentityFilesAreWrittenWithTilde",
     {{".ssh/config", "Host tilde\n  HostName 10.0.3.1\n"
                      "  IdentityFile ~/.ssh/missing\n  IdentityFile ~/.ssh/id_work\n"
                      "Host percent-d\n  HostName 10.0.3.2\n  IdentityFile %d/keys/id_d\n"
                      "Host absolute\n  HostName 10.0.3.3\n  IdentityFile \"{HOME}/keys/id_d\"\n"
                      "Host tokens\n  HostName 10.0.3.4\n  IdentityFile ~/keys/id_%n_%r\n"
                      "Host unknown-token\n  HostName 10.0.3.5\n  IdentityFile ~/keys/%C\n"
                      "Host defaults\n  HostName 10.0.3.6\n"
                      "Host none-there\n  HostName 10.0.3.7\n  IdentityFile ~/.ssh/absent\n"
                      "Host *\n  User ops\n"}},
     {".ssh/id_work", "keys/id_d", "keys/id_tokens_ops", ".ssh/id_ed25519"},
     {},
     {"tilde | ops@10.0.3.1:22 | ~/.ssh/id_work | ", "percent-d | ops@10.0.3.2:22 | ~/keys/id_d | ",
      "absolute | ops@10.0.3.3:22 | ~/keys/id_d | ",
      "tokens | ops@10.0.3.4:22 | ~/keys/id_tokens_ops | ", "unknown-token | ops@10.0.3.5:22 |  | ",
      "defaults | ops@10.0.3.6:22 | ~/.ssh/id_ed25519 | ", "none-there | ops@10.0.3.7:22 |  | "}},
    {"InvalidHostAndUserAreMarked",
     {{".ssh/config", "Host spaced\n  HostName \"bad host\"\n"
                      "Host scheme\n  HostName ssh://web\n"
                      "Host bad-user\n  HostName 10.0.7.1\n  User \"two words\"\n"
                      "Host dash-user\n  HostName 10.0.7.2\n  User -oops\n"
                      "Host *\n  User ops\n"}},
     {},
     {},
     {"spaced | ops@bad host:22 |  | " + invalidReason,
      "scheme | ops@ssh://web:22 |  | " + invalidReason,
      "bad-user | two words@10.0.7.1:22 |  | " + invalidReason,
      "dash-user | -oops@10.0.7.2:22 |  | " + invalidReason}},
    {"DuplicatesOfSavedProfilesAndOfEarlierLines",
     {{".ssh/config", "Host known\n  HostName 10.0.4.1\n"
                      "Host other-port\n  HostName 10.0.4.1\n  Port 2200\n"
                      "Host other-user\n  HostName 10.0.4.1\n  User admin\n"
                      "Host twin-a twin-b\n  HostName 10.0.4.5\n"
                      "Host known\n  HostName 10.0.4.99\n"
                      "Host *\n  User ops\n"}},
     {},
     {"ops@10.0.4.1:22"},
     {"known | ops@10.0.4.1:22 |  | " + presentReason, "other-port | ops@10.0.4.1:2200 |  | ",
      "other-user | admin@10.0.4.1:22 |  | ", "twin-a | ops@10.0.4.5:22 |  | ",
      "twin-b | ops@10.0.4.5:22 |  | " + presentReason}},
    {"HundredAndOneHosts", {{".ssh/config", manyHosts(101)}}, {}, {}, manyRows(101)},
    {"FilesThatCannotBeUsedAreSkipped",
     {{".ssh/config", "Include big.conf junk.conf conf.d\n"
                      "Host ok\n  HostName 10.0.5.1\n"
                      "Host a;b $(reboot) `id` -oProxyCommand=evil bob@web x/y \"sp ace\"\n"
                      "Host *\n  User ops\n"},
      {".ssh/big.conf", oversized()},
      {".ssh/junk.conf", QByteArray("\x00\x01\x02\xff\xfe\n\x00Host junk-alias\n# \xff\xfe\n", 24)},
      {".ssh/conf.d/x.conf", "Host in-directory\n"}},
     {},
     {},
     {"~/.ssh/big.conf |  |  | 文件超过 1 MiB，已跳过",
      "~/.ssh/junk.conf |  |  | 不是文本文件，已跳过",
      "~/.ssh/conf.d |  |  | 无法读取（Is a directory），已跳过", "ok | ops@10.0.5.1:22 |  | ",
      "a;b |  |  | 别名含有特殊字符，已拒绝", "$(reboot) |  |  | 别名含有特殊字符，已拒绝",
      "`id` |  |  | 别名含有特殊字符，已拒绝",
      "-oProxyCommand=evil |  |  | 别名以短横线开头，已拒绝",
      "bob@web |  |  | 别名含有特殊字符，已拒绝", "x/y |  |  | 别名含有特殊字符，已拒绝",
      "sp ace |  |  | 别名含有特殊字符，已拒绝"}},
    {"IncludeLoopIsSkippedAndSshRefusesTheFile",
     {{".ssh/config", "Include loop.conf\nHost looped\n  HostName 10.0.8.1\n"},
      {".ssh/loop.conf", "Include config\nHost in-loop\n"}},
     {},
     {},
     {"~/.ssh/config |  |  | Include 循环，已跳过",
      "in-loop |  |  | ssh -G 失败：Too many recursive configuration includes",
      "looped |  |  | ssh -G 失败：Too many recursive configuration includes"}},
};

class SshConfigImportTest : public testing::TestWithParam<Case> {};

TEST_P(SshConfigImportTest, ListsWhatSshResolves) {
    const Case& c = GetParam();
    clearHome();
    for (const File& file : c.files)
        writeHomeFile(QString::fromUtf8(file.path), file.content);
    for (const QString& key : c.keys)
        writeHomeFile(key, "key");
    QList<ServerProfile> existing;
    for (const QString& address : c.existing)
        existing.append(savedProfile(address));

    const QList<ImportCandidate> list =
        SshConfigImport::candidates(SshConfigImport::defaultConfig(), existing);

    QStringList rows;
    for (const ImportCandidate& candidate : list)
        rows.append(rowOf(candidate));
    EXPECT_EQ(rows, c.rows);
    for (const ImportCandidate& candidate : list) {
        if (!candidate.profile)
            continue;
        EXPECT_EQ(candidate.profile->name, candidate.label);
        EXPECT_EQ(candidate.profile->auth, Auth::key);
        EXPECT_TRUE(candidate.profile->units.isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, SshConfigImportTest, testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SshConfigImportMissingTest, NoConfigSaysSo) {
    clearHome();
    try {
        SshConfigImport::candidates(SshConfigImport::defaultConfig(), {});
        FAIL() << "no failure";
    } catch (const ToolError& failure) {
        EXPECT_EQ(failure.message(), QStringLiteral("未找到 ~/.ssh/config。"));
    }
}

TEST(SshConfigImportStopTest, StopRequestEndsTheList) {
    clearHome();
    writeHomeFile(QStringLiteral(".ssh/config"), manyHosts(3));
    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(
        SshConfigImport::candidates(SshConfigImport::defaultConfig(), {}, stop.get_token()),
        CancellationError);
}

} // namespace
