#pragma once

#include <QString>
#include <QUuid>

// Fresh accounts of the two kinds, so that tests never share an item.
inline QString newProfileAccount() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

inline QString newRequestAccount() {
    return QStringLiteral("askpass-") + newProfileAccount();
}
