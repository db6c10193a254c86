#pragma once

#include <QString>
#include <QStringView>
#include <QUuid>

// The canonical text of a UUID: 36 characters, upper-case, groups 8-4-4-4-12.
QString uuidText(const QUuid& id);

// 36 characters in groups 8-4-4-4-12 of hexadecimal digits in upper or lower case,
// nothing else.
bool isCanonicalUuid(QStringView text);
