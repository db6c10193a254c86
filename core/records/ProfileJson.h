#pragma once

#include "core/records/ServerProfile.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>

// The file form of profiles: compact, keys in declaration order, UTF-8 unescaped,
// "/" written as "\/". Reading is strict: every key required, exact types.

QByteArray encodeProfile(const ServerProfile& profile);
QByteArray encodeProfiles(const QList<ServerProfile>& profiles);

// Throw ToolError with a description of what is wrong. Do not validate.
ServerProfile decodeProfile(const QJsonObject& object);
QList<ServerProfile> decodeProfiles(const QByteArray& json);
