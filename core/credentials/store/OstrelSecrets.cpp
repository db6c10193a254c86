#include "core/credentials/store/OstrelSecrets.h"

#include "core/base/Errors.h"
#include "core/credentials/client/RequestId.h"
#include "core/credentials/conversation/SecretConversation.h"
#include "core/credentials/conversation/StoreFailure.h"
#include "core/credentials/conversation/UnsharedSession.h"
#include "core/credentials/hardening/WipedSecret.h"
#include "core/credentials/store/ClientConfirmation.h"
#include "core/credentials/store/LookedUpAccounts.h"
#include "core/credentials/store/StoreConversation.h"
#include "core/credentials/store/StoreError.h"
#include "core/credentials/store/StoreNotice.h"

#include <QStringDecoder>

#include <utility>

namespace {

std::optional<QString> decodeUtf8(const char* bytes, gsize length) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(QByteArrayView(bytes, static_cast<qsizetype>(length)));
    if (decoder.hasError()) {
        wipe(text);
        return std::nullopt;
    }
    return text;
}

// The secret of the first item in items, which is unlocked and has its secret
// loaded; none when there is no item. A secret that libsecret could not decode
// came through a session whose key the provider does not share.
std::optional<QString> secretOf(GList* items) {
    if (items == nullptr)
        return std::nullopt;
    const SecretValuePtr value(secret_item_get_secret(SECRET_ITEM(items->data)));
    if (!value)
        throw UnsharedSession();
    gsize length = 0;
    const gchar* bytes = secret_value_get(value.get(), &length);
    return decodeUtf8(bytes, length);
}

// The provider may acknowledge a change that it did not make (a locked item, a
// collection closed underneath): what it holds afterwards is what counts. A secret
// that cannot be decoded here came through a session the provider does not share,
// and is written again in a fresh one (UnsharedSession, from secretOf).
void checkReplaced(SecretConversation& conversation, const QString& secret) {
    const GObjectListPtr after = conversation.items(SECRET_SEARCH_LOAD_SECRETS);
    if (after && secret_item_get_locked(SECRET_ITEM(after->data)))
        throw StoreFailure(StoreCause::locked);
    std::optional<QString> stored = secretOf(after.get());
    const bool same = stored == secret;
    if (stored)
        wipe(*stored);
    if (!same)
        throw StoreFailure(StoreCause::stillOld);
}

void checkRemoved(SecretConversation& conversation) {
    if (conversation.items(SECRET_SEARCH_ALL))
        throw StoreFailure(StoreCause::stillThere);
}

// A locked provider may hide its items altogether (KeePassXC lists none while its
// database is locked), so finding nothing says little without this.
bool defaultLocked(SecretConversation& conversation) {
    const GObjectPtr<SecretCollection> collection = conversation.collection("default");
    return collection && secret_collection_get_locked(collection.get());
}

// A locked item takes no new data (gnome-keyring refuses it, KWallet with its wallet
// closed too), so it is opened first, as the creation of a new item opens its
// collection: one locked to this process alone by the provider's question about
// this program, asked once more for this change the user asked for; one in a locked
// collection by the unlock prompt.
void openForChange(SecretConversation& conversation, SecretItem* item) {
    const std::optional<bool> open =
        ClientConfirmation::open(conversation, item, ClientConfirmation::Ask::again);
    if (open == true)
        return;
    if (open == false)
        throw StoreFailure(StoreCause::notGranted);
    GList only{item, nullptr, nullptr};
    if (conversation.unlock(&only) == 0)
        throw StoreFailure(StoreCause::locked);
}

void store(SecretConversation& conversation, const QString& secret, bool oneShot) {
    QByteArray data = secret.toUtf8();
    try {
        // Update first: an existing item keeps its identity and only its data changes.
        const GObjectListPtr existing = conversation.items(SECRET_SEARCH_NONE);
        if (existing) {
            auto* item = SECRET_ITEM(existing->data);
            if (!oneShot && secret_item_get_locked(item))
                openForChange(conversation, item);
            conversation.replaceData(item, data);
            checkReplaced(conversation, secret);
        } else {
            // One-shot copies live in the in-memory session collection so that they
            // never reach the disk; profile credentials belong in the default one.
            conversation.create(oneShot ? SECRET_COLLECTION_SESSION : SECRET_COLLECTION_DEFAULT,
                                data);
            // A secret sent through a session the provider does not share is mostly
            // refused, but now and then decrypts to something else, which KWallet
            // then keeps: what the provider holds counts here too.
            checkReplaced(conversation, secret);
        }
    } catch (...) {
        wipe(data);
        throw;
    }
    wipe(data);
}

void removeAll(const QString& id, std::stop_token stop) {
    SecretConversation conversation = conversationFor(id, Wait::reply, std::move(stop));
    const GObjectListPtr existing = conversation.items(SECRET_SEARCH_ALL);
    if (!existing) {
        // A locked collection may hide its items (gnome-keyring's does after a
        // restart): finding none there does not mean there is none to remove.
        // One-shot copies live in the session collection, which is never locked.
        if (!OstrelSecrets::validRequestID(id) && defaultLocked(conversation))
            throw StoreFailure(StoreCause::locked);
        return;
    }
    for (GList* item = existing.get(); item != nullptr; item = item->next)
        conversation.remove(SECRET_ITEM(item->data));
    checkRemoved(conversation);
}

// One lookup in one session; throws like the conversation.
OstrelSecrets::Lookup lookupOnce(const QString& account, const std::stop_token& stop) {
    const bool mayAsk = !OstrelSecrets::validRequestID(account);
    SecretConversation conversation =
        conversationFor(account, mayAsk ? Wait::prompt : Wait::reply, stop);
    // Without SECRET_SEARCH_UNLOCK a locked item comes back without its secret
    // rather than raising an unlock prompt.
    const GObjectListPtr found = conversation.items(SECRET_SEARCH_LOAD_SECRETS);
    OstrelSecrets::Lookup result;
    if (found ? secret_item_get_locked(SECRET_ITEM(found->data)) : defaultLocked(conversation)) {
        const std::optional<bool> open =
            found && mayAsk ? ClientConfirmation::open(conversation, SECRET_ITEM(found->data))
                            : std::nullopt;
        if (open != true)
            result.failure = open == false ? StoreCause::notGranted : StoreCause::locked;
    }
    if (!result.failure)
        result.secret = secretOf(found.get());
    // A locked collection hides whether its item waits for the question: once it
    // is unlocked, the next lookup may still put it.
    if (mayAsk && result.failure != StoreCause::locked)
        LookedUpAccounts::add(account);
    return result;
}

// One conversation for the read and the removal: the askpass process is a fresh
// client, and every conversation costs it a bus connection and a session.
std::optional<QString> takeOneShotOnce(const QString& id) {
    SecretConversation conversation = conversationFor(id, Wait::reply);
    const GObjectListPtr found = conversation.items(SECRET_SEARCH_LOAD_SECRETS);
    if (!found)
        return std::nullopt;
    if (secret_item_get_locked(SECRET_ITEM(found->data))) {
        StoreNotice::note(StoreCause::locked);
        return std::nullopt;
    }
    std::optional<QString> secret = secretOf(found.get());
    if (!secret)
        return std::nullopt;
    try {
        for (GList* item = found.get(); item != nullptr; item = item->next)
            conversation.remove(SECRET_ITEM(item->data));
        checkRemoved(conversation);
    } catch (...) {
        wipe(*secret);
        throw;
    }
    return secret;
}

[[noreturn]] void fail(const QString& secret, const StoreFailure& failure) {
    throw secret.isEmpty() ? removalError(failure.cause()) : saveError(failure.cause());
}

} // namespace

namespace OstrelSecrets {

QString service() {
    return QStringLiteral("org.rerazidevara.ReraziDevara.credentials");
}

bool validRequestID(const QString& id) {
    const QStringView text(id);
    return isRequestId(std::u16string_view(text.utf16(), static_cast<std::size_t>(text.size())));
}

Lookup lookup(const QString& account, std::stop_token stop) {
    try {
        return inFreshSessions([&] { return lookupOnce(account, stop); });
    } catch (const StoreFailure& failure) {
        return {std::nullopt, failure.cause()};
    } catch (const CancellationError&) {
        // Nobody waits for the outcome any more.
        return {};
    }
}

std::optional<QString> read(const QString& account) {
    Lookup found = lookup(account);
    if (found.failure)
        StoreNotice::note(*found.failure);
    return std::move(found.secret);
}

std::optional<QString> takeOneShot(const QString& id) {
    if (!validRequestID(id))
        return std::nullopt;
    try {
        return inFreshSessions([&] { return takeOneShotOnce(id); });
    } catch (const StoreFailure& failure) {
        StoreNotice::note(failure.cause());
        return std::nullopt;
    }
}

void save(const QString& secret, const QString& id, std::stop_token stop,
          const std::function<void()>& unlockWaiting) {
    try {
        if (secret.isEmpty())
            removeAll(id, std::move(stop));
        else {
            const bool oneShot = validRequestID(id);
            inFreshSessions([&] {
                SecretConversation conversation =
                    conversationFor(id, oneShot ? Wait::reply : Wait::promptOrBusyService, stop);
                conversation.onWaitForPerson(unlockWaiting);
                store(conversation, secret, oneShot);
            });
        }
    } catch (const StoreFailure& failure) {
        fail(secret, failure);
    }
}

void withdrawQuestions() {
    ClientConfirmation::withdraw();
}

void askAgain() {
    ClientConfirmation::askAgain();
    LookedUpAccounts::clear();
    StoreNotice::reset();
}

bool lookedUpBefore(const QString& account) {
    return LookedUpAccounts::contains(account);
}

bool keepOneShot(const QString& secret, const QString& id) {
    try {
        return inFreshSessions([&] {
            SecretConversation conversation = conversationFor(id, Wait::reply);
            if (!conversation.collection("session"))
                return false;
            store(conversation, secret, true);
            return true;
        });
    } catch (const StoreFailure& failure) {
        fail(secret, failure);
    }
}

} // namespace OstrelSecrets
