#include "core/records/ServerProfile.h"

#include "core/base/Errors.h"
#include "core/base/FileEntry.h"
#include "core/base/HomePath.h"

#include <QTextBoundaryFinder>

#include <string_view>

namespace {

constexpr std::string_view hostAlphabet =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-:_";
constexpr std::string_view userAlphabet =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789._-";
constexpr std::string_view unitAlphabet =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789._@:-";

constexpr qsizetype hostLimit = 253;
constexpr qsizetype nameLimit = 128;

QString connectionMessage() {
    return QStringLiteral("请填写有效的主机、端口和用户名；主机不含 ssh://。");
}

QString unitMessage() {
    return QStringLiteral(
        "服务名只允许字母、数字、点、下划线、@、冒号和短横线，不能以短横线开头，最多12项。");
}

// User-perceived characters. A text of at most limit UTF-16 units cannot hold more
// grapheme clusters than that, so only longer texts are segmented, and only until
// the limit is passed.
bool longerThan(const QString& text, qsizetype limit) {
    if (text.size() <= limit)
        return false;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype clusters = 0;
    while (finder.toNextBoundary() != -1) {
        if (++clusters > limit)
            return true;
    }
    return false;
}

bool onlyFrom(const QString& text, std::string_view alphabet) {
    // Surrogates and every other non-ASCII unit fall outside the ASCII alphabets, so
    // checking UTF-16 units decides the same as checking scalar values.
    for (const QChar c : text) {
        if (c.unicode() > 0x7f || alphabet.find(static_cast<char>(c.unicode())) == alphabet.npos)
            return false;
    }
    return true;
}

bool passesFieldTest(const QString& text, qsizetype limit, std::string_view alphabet) {
    return !text.isEmpty() && !longerThan(text, limit) && !text.startsWith(QLatin1Char('-')) &&
           onlyFrom(text, alphabet);
}

} // namespace

QString rawValue(Auth auth) {
    switch (auth) {
    case Auth::key:
        return QStringLiteral("私钥 / SSH Agent");
    case Auth::password:
        return QStringLiteral("密码");
    }
    return {};
}

std::optional<Auth> authFromRaw(const QString& raw) {
    for (const Auth auth : allAuths) {
        if (raw == rawValue(auth))
            return auth;
    }
    return std::nullopt;
}

QString ServerProfile::title() const {
    return name.isEmpty() ? host : name;
}

QString ServerProfile::address() const {
    return username + QLatin1Char('@') + host + QLatin1Char(':') + QString::number(port);
}

void ServerProfile::validate(bool checkKeyFile) const {
    if (!passesFieldTest(host, hostLimit, hostAlphabet) ||
        !passesFieldTest(username, nameLimit, userAlphabet) || port < 1 || port > 65535)
        throw ToolError(connectionMessage());
    if (units.size() > unitLimit)
        throw ToolError(unitMessage());
    for (const QString& unit : units) {
        if (!validUnit(unit))
            throw ToolError(unitMessage());
    }
    if (checkKeyFile && auth == Auth::key && !keyPath.isEmpty()) {
        const QString path = expandTilde(keyPath);
        // ssh tests the file after "-i" for existence as given but loads it after
        // expanding "%" tokens and "${NAME}" in it, so no spelling of such a path
        // reaches the key: an escaped "%%" fails the first test, a plain "%" the load.
        if (path.contains(QLatin1Char('%')) || path.contains(QLatin1String("${")))
            throw ToolError(QStringLiteral("私钥路径不能包含 % 或 ${。"));
        if (!fileEntryExists(path))
            throw ToolError(QStringLiteral("找不到私钥文件。"));
    }
}

bool ServerProfile::validUnit(const QString& unit) {
    return passesFieldTest(unit, nameLimit, unitAlphabet);
}

bool ServerProfile::needsNewIdentity(const ServerProfile& comparedTo) const {
    return host != comparedTo.host || port != comparedTo.port || username != comparedTo.username ||
           auth != comparedTo.auth || keyPath != comparedTo.keyPath;
}
