#include "core/ssh/OstrelSSH.h"

#include "core/base/AtomicFile.h"
#include "core/base/Errors.h"
#include "core/base/FileEntry.h"
#include "core/base/HomePath.h"
#include "core/credentials/askpass/AnswerChannel.h"
#include "core/credentials/hardening/WipedSecret.h"
#include "core/credentials/store/OstrelSecrets.h"
#include "core/credentials/store/StoreNotice.h"
#include "core/records/ServerText.h"
#include "core/ssh/OneShotRequest.h"
#include "core/ssh/ScanFile.h"

#include <QFile>
#include <QUuid>

#include <unistd.h>
#include <utility>

namespace {

const QString sshProgram = QStringLiteral("/usr/bin/ssh");
const QString keyscanProgram = QStringLiteral("/usr/bin/ssh-keyscan");
const QString keygenProgram = QStringLiteral("/usr/bin/ssh-keygen");
constexpr std::chrono::seconds scanTimeout{15};
constexpr std::chrono::seconds fingerprintTimeout{10};

QString newUuidText() {
    return uuidText(QUuid::createUuid());
}

// The known-hosts path as the value of ssh's -o, inside the double quotes the
// option gives it. ssh reads that value as a line of its configuration, where a
// backslash escapes a double quote or a backslash, and then expands "%" tokens in
// the file name, where "%%" stands for one "%".
QString knownHostsValue(const QString& path) {
    QString value;
    value.reserve(path.size() + 2);
    for (const QChar character : path) {
        if (character == u'\\' || character == u'"')
            value += u'\\';
        else if (character == u'%')
            value += u'%';
        value += character;
    }
    return value;
}

// ssh also expands "${NAME}" in the file name to an environment variable, with no
// escape for it: such a path cannot be handed over, and is refused before anything
// is asked of the user or the server.
void checkKnownHostsPath(const QString& path) {
    if (path.contains(QLatin1String("${")))
        throw ToolError(QStringLiteral("known_hosts 路径不能包含 ${。"));
}

// Key lines of ssh-keyscan's output: not a "#" comment and more than two fields
// separated by spaces; each kept line ends with a line feed.
QString keyLines(const QString& text) {
    QString kept;
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        if (line.startsWith(QLatin1Char('#')))
            continue;
        if (line.split(QLatin1Char(' '), Qt::SkipEmptyParts).size() > 2)
            kept += line + QLatin1Char('\n');
    }
    return kept;
}

} // namespace

OstrelSSH::OstrelSSH(ServerProfile profile, QString directory,
                     std::optional<QString> knownHostsOverride)
    : m_profile(std::move(profile))
    , m_directory(std::move(directory))
    , m_knownHostsOverride(std::move(knownHostsOverride)) {}

QString OstrelSSH::knownHosts() const {
    if (m_knownHostsOverride)
        return *m_knownHostsOverride;
    return m_directory + QStringLiteral("/known_hosts_") + uuidText(m_profile.id);
}

QStringList OstrelSSH::arguments(const QString& script) const {
    QStringList list{
        QStringLiteral("-F"),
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
        QStringLiteral("UserKnownHostsFile=\"") + knownHostsValue(knownHosts()) + QLatin1Char('"'),
        QStringLiteral("-o"),
        QStringLiteral("GlobalKnownHostsFile=/dev/null"),
        QStringLiteral("-o"),
        QStringLiteral("ForwardAgent=no"),
        QStringLiteral("-o"),
        QStringLiteral("ClearAllForwardings=yes"),
        QStringLiteral("-o"),
        QStringLiteral("NumberOfPasswordPrompts=1"),
        QStringLiteral("-o"),
        QStringLiteral("LogLevel=ERROR"),
    };

    switch (m_profile.auth) {
    case Auth::key:
        list << QStringLiteral("-o") << QStringLiteral("PreferredAuthentications=publickey")
             << QStringLiteral("-o") << QStringLiteral("PasswordAuthentication=no")
             << QStringLiteral("-o") << QStringLiteral("KbdInteractiveAuthentication=no");
        if (!m_profile.keyPath.isEmpty())
            list << QStringLiteral("-i") << expandTilde(m_profile.keyPath) << QStringLiteral("-o")
                 << QStringLiteral("IdentitiesOnly=yes");
        break;
    case Auth::password:
        list << QStringLiteral("-o")
             << QStringLiteral("PreferredAuthentications=password,keyboard-interactive")
             << QStringLiteral("-o") << QStringLiteral("PubkeyAuthentication=no");
        break;
    }

    if (m_knownHostsOverride)
        list << QStringLiteral("-o") << QStringLiteral("BatchMode=yes");

    list << QStringLiteral("-p") << QString::number(m_profile.port) << QStringLiteral("-l")
         << m_profile.username << QStringLiteral("--") << m_profile.host;
    list << QStringLiteral("/bin/sh -c ") + OstrelPaths::quote(script);
    return list;
}

OstrelSSH::Environment OstrelSSH::environment() const {
    OstrelPaths::prepare(m_directory);
    if (m_knownHostsOverride) {
        Environment batch;
        batch.values.insert(QStringLiteral("SSH_ASKPASS_REQUIRE"), QStringLiteral("never"));
        return batch;
    }

    const QString wrapper = m_directory + QStringLiteral("/askpass.sh");
    writeAtomicallyUnlessSame(wrapper, wrapperText().toUtf8(), 0700);

    const QString requestID = QStringLiteral("askpass-") + newUuidText();
    Environment result;
    result.values = {
        {QStringLiteral("SSH_ASKPASS"), wrapper},
        {QStringLiteral("SSH_ASKPASS_REQUIRE"), QStringLiteral("force")},
        {QStringLiteral("DISPLAY"), QStringLiteral("rerazidevara:0")},
        {QStringLiteral("RERAZIDEVARA_ASKPASS_REQUEST"), requestID},
    };
    result.requestID = requestID;
    const QString account = uuidText(m_profile.id);
    const auto lookup = [account](std::stop_token stop) {
        OstrelSecrets::Lookup found = OstrelSecrets::lookup(account, std::move(stop));
        AnswerChannel::Found answer{QByteArray(), found.failure};
        if (found.secret) {
            answer.secret = found.secret->toUtf8();
            wipe(*found.secret);
        }
        return answer;
    };
    // The first lookup of a profile in this process may put the provider's question
    // about this program's access to the user: it ends before ssh starts, so that the
    // answer is not raced by ssh's time limit. Any later one runs on the channel's
    // thread while ssh meets the server, off the login's path.
    std::optional<AnswerChannel::Found> found;
    if (!OstrelSecrets::lookedUpBefore(account))
        found = lookup({});
    try {
        // The secret stays in this process: the store never holds a copy of it.
        result.channel = found ? std::make_shared<AnswerChannel>(requestID, *found)
                               : std::make_shared<AnswerChannel>(requestID, lookup);
        result.values.insert(QStringLiteral("RERAZIDEVARA_ASKPASS_CHANNEL"),
                             result.channel->path());
    } catch (const ToolError& noChannel) {
        if (!found)
            found = lookup({});
        try {
            keepOneShotCopy(result, found->secret, noChannel);
        } catch (...) {
            wipe(found->secret);
            throw;
        }
    }
    if (found)
        wipe(found->secret);
    return result;
}

QString OstrelSSH::wrapperText() {
    const QString executable = OstrelPaths::executable();
    if (executable.isEmpty())
        throw ToolError(QStringLiteral("无法定位应用。"));
    // The helper answers without loading this program's libraries; it hands over to
    // this program when the answer waits in the store.
    const QString helper = OstrelPaths::askpassHelper();
    const QString command =
        helper.isEmpty()
            ? OstrelPaths::quote(executable) + QStringLiteral(" --askpass")
            : OstrelPaths::quote(helper) + QLatin1Char(' ') + OstrelPaths::quote(executable);
    return QStringLiteral("#!/bin/sh\nexec ") + command + QStringLiteral(" \"$@\"\n");
}

void OstrelSSH::keepOneShotCopy(Environment& environment, const QByteArray& secret,
                                const ToolError& noChannel) {
    // Without a channel, nobody can tell whether ssh asked: a failure of the store
    // stays unsaid, and ssh's own refusal is what the user sees.
    if (secret.isEmpty())
        return;
    QString text = QString::fromUtf8(secret);
    try {
        environment.holdsSecret = OstrelSecrets::keepOneShot(text, *environment.requestID);
    } catch (...) {
        wipe(text);
        throw;
    }
    wipe(text);
    // A provider without an in-memory collection gets no copy: it would reach a disk.
    if (!environment.holdsSecret)
        throw noChannel;
}

std::optional<StoreCause> OstrelSSH::Environment::storeFailureAsked() const {
    return channel ? channel->failureIfAsked() : std::nullopt;
}

OstrelSSH::Scan OstrelSSH::scan(std::stop_token stop) const {
    m_profile.validate(true);
    checkKnownHostsPath(knownHosts());
    OstrelPaths::prepare(m_directory);

    const CommandOutput scanned =
        ProcessRunner::execute(keyscanProgram,
                               {QStringLiteral("-T"), QStringLiteral("8"), QStringLiteral("-p"),
                                QString::number(m_profile.port), QStringLiteral("-t"),
                                QStringLiteral("ed25519,ecdsa,rsa"), m_profile.host},
                               {}, scanTimeout, stop);
    if (scanned.cancelled)
        throw CancellationError();

    const QString keys = keyLines(scanned.text());
    if (keys.trimmed().isEmpty())
        throw ToolError(QStringLiteral("无法读取服务器指纹，请检查地址、端口和网络。"));

    const ScanFile file(m_directory + QStringLiteral("/scan-") + newUuidText());
    file.write(keys.toUtf8());
    const CommandOutput fingerprints = ProcessRunner::execute(
        keygenProgram, {QStringLiteral("-lf"), file.path()}, {}, fingerprintTimeout, stop);
    if (fingerprints.status != 0)
        throw ToolError(QStringLiteral("无法校验服务器公钥。"));
    return {keys.toUtf8(), fingerprints.text()};
}

void OstrelSSH::trust(const QByteArray& keys) const {
    if (m_knownHostsOverride)
        throw ToolError(QStringLiteral("不允许覆盖外部 known_hosts。"));
    writeAtomically(knownHosts(), keys, 0600);
}

bool OstrelSSH::isTrusted() const {
    return fileEntryExists(knownHosts());
}

void OstrelSSH::forget() const {
    if (!m_knownHostsOverride)
        ::unlink(QFile::encodeName(knownHosts()).constData());
}

QString OstrelSSH::execute(const QString& script, std::stop_token stop,
                           ProcessRunner::Timeout timeout) const {
    return run(script, stop, timeout, ProcessRunner::Overflow::cancel).text;
}

OstrelSSH::Newest OstrelSSH::executeKeepingNewest(const QString& script, std::stop_token stop,
                                                  ProcessRunner::Timeout timeout) const {
    return run(script, stop, timeout, ProcessRunner::Overflow::keepNewest);
}

OstrelSSH::Newest OstrelSSH::run(const QString& script, std::stop_token stop,
                                 ProcessRunner::Timeout timeout,
                                 ProcessRunner::Overflow overflow) const {
    m_profile.validate(true);
    checkKnownHostsPath(knownHosts());
    const Environment environment = this->environment();
    // Only where the channel could not be set up does the store hold a copy; asking it
    // to delete one that it never received would cost a whole D-Bus exchange.
    const OneShotRequest request(environment.holdsSecret ? environment.requestID : std::nullopt);
    const QStringList arguments = this->arguments(script);

    // ssh starts the askpass program as its own child: the channel serves nobody else.
    const auto admitAskpass = [&environment](pid_t ssh) {
        if (environment.channel)
            environment.channel->admitChildrenOf(ssh);
    };
    const CommandOutput output = ProcessRunner::execute(sshProgram, arguments, environment.values,
                                                        timeout, stop, admitAskpass, overflow);
    // ssh asked for a secret that the store could not give: what the user is told of
    // the store, rather than ssh's bare "Permission denied".
    if (const std::optional<StoreCause> failure = environment.storeFailureAsked())
        StoreNotice::note(*failure);
    if (stop.stop_requested())
        throw CancellationError();
    if (output.timedOut)
        throw ToolError(QStringLiteral("SSH 连接或采集超时。"));
    if (output.cancelled)
        throw ToolError(output.overflowed
                            ? QStringLiteral("服务器输出超过 1 MiB 的上限，已停止读取。")
                            : QStringLiteral("任务已取消。"));
    const QString text = output.text();
    if (output.status == 0)
        return {text, output.overflowed};
    if (text.isEmpty())
        throw ToolError(QStringLiteral("SSH 命令执行失败。"));
    throw ToolError(ServerText::failure(text));
}
