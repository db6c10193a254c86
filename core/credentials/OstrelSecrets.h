#pragma once

#include <QString>

#include <optional>

// The application's whole interface to the desktop's Secret Service. Items are kept
// per service and account; a secret never goes to a plain file.
namespace OstrelSecrets {

// Fixed for all versions: changing it loses every stored credential.
QString service();

// "askpass-" followed by a canonical UUID in upper or lower case, nothing else.
bool validRequestID(const QString& id);

// The item's secret, or none when there is none, it is not valid UTF-8, or the store
// cannot be reached. Never throws.
std::optional<QString> read(const QString& account);

// Stores secret under account id; the empty secret deletes the item (deleting a
// missing item succeeds). Throws ToolError "无法保存钥匙串凭据：<code>" or
// "无法移除钥匙串凭据：<code>".
void save(const QString& secret, const QString& id);

} // namespace OstrelSecrets
