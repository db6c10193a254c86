#include "core/credentials/OstrelSecrets.h"

#include "core/base/Errors.h"
#include "core/base/UuidText.h"
#include "core/credentials/SecretConversation.h"
#include "core/credentials/StoreFailure.h"

#include <QStringDecoder>

#include <chrono>

namespace {

// A conversation with the store takes milliseconds; this much leaves room for a
// Secret Service that has to be started first. Past it the bus or the service has
// stopped answering, and the call fails instead of keeping its caller (ssh, in the
// askpass mode) waiting.
constexpr std::chrono::seconds timeLimit{5};

// Creating a profile credential in a locked default collection makes the Secret
// Service ask the user to unlock it; a person needs time to type a password. Where
// no one can see the prompt the call still ends, at the latest after this long.
constexpr std::chrono::seconds unlockPromptLimit{120};

constexpr QLatin1StringView requestPrefix("askpass-");

std::optional<QString> decodeUtf8(const char* bytes, gsize length) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(QByteArrayView(bytes, static_cast<qsizetype>(length)));
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

void store(const QString& secret, const QString& id) {
    const bool oneShot = OstrelSecrets::validRequestID(id);
    SecretConversation conversation(OstrelSecrets::service(), id,
                                    oneShot ? timeLimit : unlockPromptLimit);
    const QByteArray data = secret.toUtf8();
    // Update first: an existing item keeps its identity and only its data changes.
    const GObjectListPtr existing = conversation.items(SECRET_SEARCH_NONE);
    if (existing) {
        conversation.replaceData(SECRET_ITEM(existing->data), data);
        return;
    }
    // One-shot copies live in the in-memory session collection so that they never
    // reach the disk; profile credentials belong in the default collection.
    conversation.create(oneShot ? SECRET_COLLECTION_SESSION : SECRET_COLLECTION_DEFAULT, data);
}

void removeAll(const QString& id) {
    SecretConversation conversation(OstrelSecrets::service(), id, timeLimit);
    const GObjectListPtr existing = conversation.items(SECRET_SEARCH_ALL);
    for (GList* item = existing.get(); item != nullptr; item = item->next)
        conversation.remove(SECRET_ITEM(item->data));
}

} // namespace

namespace OstrelSecrets {

QString service() {
    return QStringLiteral("org.rerazidevara.ReraziDevara.credentials");
}

bool validRequestID(const QString& id) {
    return id.startsWith(requestPrefix) &&
           isCanonicalUuid(QStringView(id).sliced(requestPrefix.size()));
}

std::optional<QString> read(const QString& account) {
    try {
        SecretConversation conversation(service(), account, timeLimit);
        // Without SECRET_SEARCH_UNLOCK a locked item comes back without its secret
        // rather than raising an unlock prompt.
        const GObjectListPtr found = conversation.items(SECRET_SEARCH_LOAD_SECRETS);
        if (!found)
            return std::nullopt;
        const SecretValuePtr value(secret_item_get_secret(SECRET_ITEM(found->data)));
        if (!value)
            return std::nullopt;
        gsize length = 0;
        const gchar* bytes = secret_value_get(value.get(), &length);
        return decodeUtf8(bytes, length);
    } catch (const StoreFailure&) {
        return std::nullopt;
    }
}

void save(const QString& secret, const QString& id) {
    try {
        if (secret.isEmpty())
            removeAll(id);
        else
            store(secret, id);
    } catch (const StoreFailure& failure) {
        const QString message = secret.isEmpty() ? QStringLiteral("无法移除钥匙串凭据：")
                                                 : QStringLiteral("无法保存钥匙串凭据：");
        throw ToolError(message + QString::number(failure.code()));
    }
}

} // namespace OstrelSecrets
