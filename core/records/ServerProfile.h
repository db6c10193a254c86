#pragma once

#include "core/base/UuidText.h"

#include <QString>
#include <QStringList>
#include <QUuid>

#include <array>
#include <optional>

// How ssh authenticates. The raw value is the picker's title and the text stored
// in servers.json.
enum class Auth { key, password };

inline constexpr std::array<Auth, 2> allAuths{Auth::key, Auth::password};

QString rawValue(Auth auth);
// Exact, case-sensitive match of the two raw values; anything else gives none.
std::optional<Auth> authFromRaw(const QString& raw);

// One saved server connection. A plain value.
struct ServerProfile {
    // The most units one profile may name, and so the most one collection reports.
    static constexpr qsizetype unitLimit = 12;

    QUuid id = QUuid::createUuid();
    QString name;
    QString host;
    qint64 port = 22;
    QString username = QStringLiteral("root");
    Auth auth = Auth::key;
    QString keyPath;
    QStringList units{QStringLiteral("nginx"), QStringLiteral("ssh")};

    // name when it is not empty, else host.
    QString title() const;

    // "user@host:port", the port in plain decimal without grouping.
    QString address() const;

    // Throws ToolError with the message of the first failing rule. Only touches the
    // file system for the key-file test.
    void validate(bool checkKeyFile = true) const;

    static bool validUnit(const QString& unit);

    // True when host, port, username, auth or keyPath differ.
    bool needsNewIdentity(const ServerProfile& comparedTo) const;

    bool operator==(const ServerProfile&) const = default;
};
