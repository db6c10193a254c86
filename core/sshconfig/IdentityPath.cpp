#include "core/sshconfig/IdentityPath.h"

#include "core/base/FileEntry.h"
#include "core/base/HomePath.h"

#include <optional>

namespace {

// path with the tokens ssh expands in IdentityFile that the import knows; none when
// another token is left.
std::optional<QString> expandTokens(const QString& path, const ResolvedHost& host,
                                    const QString& alias, const QString& home) {
    QString expanded;
    for (qsizetype at = 0; at < path.size(); ++at) {
        if (path[at] != u'%') {
            expanded += path[at];
            continue;
        }
        if (++at == path.size())
            return std::nullopt;
        switch (path[at].unicode()) {
        case u'%':
            expanded += u'%';
            break;
        case u'd':
            expanded += home;
            break;
        case u'h':
            expanded += host.hostname;
            break;
        case u'n':
            expanded += alias;
            break;
        case u'p':
            expanded += QString::number(host.port);
            break;
        case u'r':
            expanded += host.user;
            break;
        default:
            return std::nullopt;
        }
    }
    return expanded;
}

} // namespace

QString homeRelative(const QString& path, const QString& homeText) {
    QString home = homeText;
    while (home.endsWith(u'/'))
        home.chop(1);
    if (home.isEmpty())
        return path;
    if (path == home)
        return QStringLiteral("~");
    if (path.startsWith(home + u'/'))
        return u'~' + path.mid(home.size());
    return path;
}

QString firstIdentityFile(const ResolvedHost& host, const QString& alias, const QString& home) {
    for (const QString& file : host.identityFiles) {
        if (file == u"none")
            continue;
        const std::optional<QString> path = expandTokens(file, host, alias, home);
        // A relative path would be read against whatever directory ssh starts in.
        if (!path || !(path->startsWith(u'/') || path->startsWith(u'~')))
            continue;
        const QString typed = path->startsWith(u'~') ? *path : homeRelative(*path, home);
        if (fileEntryExists(expandTilde(typed)))
            return typed;
    }
    return {};
}
