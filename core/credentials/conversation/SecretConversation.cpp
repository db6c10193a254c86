#include "core/credentials/conversation/SecretConversation.h"

#include "core/base/Errors.h"
#include "core/credentials/conversation/ErrorCause.h"
#include "core/credentials/conversation/PromptWatchingService.h"
#include "core/credentials/conversation/SessionBus.h"
#include "core/credentials/conversation/StoreFailure.h"
#include "core/credentials/conversation/UnsharedSession.h"

#include <gio/gio.h>
#include <utility>

namespace {

// Runs one call through loop and hands its result to finish (the call's *_finish
// function, wrapped so that it returns an owning value); throws StoreFailure when
// finish set an error: for a call the loop ended, the loop's reason, whatever error
// the cancellation left behind; CancellationError when a stop ended it. A call that
// sends a secret and is told of an unknown object throws UnsharedSession: KWallet
// says so of a session whose key it does not share (this exchange has only just
// opened it); an item gone meanwhile is looked up afresh in the next session too.
template <typename Finish>
auto completed(DeadlineLoop& loop, const DeadlineLoop::Start& start, Finish finish,
               bool sendsSecret = false) {
    const auto result = loop.run(start);
    GError* raw = nullptr;
    auto value = finish(result.get(), &raw);
    const GErrorPtr error(raw);
    if (error) {
        if (loop.stopped())
            throw CancellationError();
        if (sendsSecret && !loop.endCause() &&
            g_error_matches(error.get(), G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_OBJECT))
            throw UnsharedSession();
        throw StoreFailure(loop.endCause().value_or(causeOf(*error)));
    }
    return value;
}

SecretValuePtr secretValue(const QByteArray& data) {
    return SecretValuePtr(secret_value_new(data.constData(), data.size(), "text/plain"));
}

} // namespace

SecretConversation::SecretConversation(const QString& service, const QString& account,
                                       DeadlineLoop::Limits limits, std::stop_token stop)
    : m_label(service)
    , m_query(service, account)
    , m_loop(limits, std::move(stop)) {
    if (!SessionBus::reachableWithoutLaunching())
        throw StoreFailure(StoreCause::noService);
    SessionBus::releaseClosed();
    const auto open = [this] {
        return completed(
            m_loop,
            [this](GAsyncReadyCallback callback, gpointer userData) {
                secret_service_open(promptWatchingServiceType(), nullptr,
                                    SECRET_SERVICE_OPEN_SESSION, m_loop.cancellable(), callback,
                                    userData);
            },
            [](GAsyncResult* result, GError** error) {
                return GObjectPtr<SecretService>(secret_service_open_finish(result, error));
            });
    };
    // KWallet 5 refuses one session key in 256 with InvalidArgs ("Client public key
    // size is invalid": it counts a key with a leading zero byte short). Each open
    // offers a fresh random key; a provider that does not understand the call keeps
    // saying so, and that is the answer after the last attempt.
    for (int attempt = 1;; ++attempt) {
        try {
            m_service = open();
            break;
        } catch (const StoreFailure& failure) {
            if (failure.cause() != StoreCause::notUnderstood || attempt == sessionAttempts)
                throw;
        }
    }
    auto* proxy = G_DBUS_PROXY(m_service.get());
    // The loop bounds every call; GDBus's own 25 s default would end a call that a
    // service holds behind its unlock window before the person at it is done.
    g_dbus_proxy_set_default_timeout(proxy, G_MAXINT);
    m_loop.watchService(connection(), g_dbus_proxy_get_name(proxy));
}

GObjectListPtr SecretConversation::search(GHashTable* attributes, SecretSearchFlags flags) {
    return completed(
        m_loop,
        [&](GAsyncReadyCallback callback, gpointer userData) {
            secret_service_search(m_service.get(), CredentialQuery::schema(), attributes, flags,
                                  m_loop.cancellable(), callback, userData);
        },
        [&](GAsyncResult* result, GError** error) {
            return GObjectListPtr(secret_service_search_finish(m_service.get(), result, error));
        });
}

GObjectListPtr SecretConversation::items(SecretSearchFlags flags) {
    return search(m_query.attributes(), flags);
}

GObjectPtr<SecretCollection> SecretConversation::collection(const char* alias) {
    return completed(
        m_loop,
        [&](GAsyncReadyCallback callback, gpointer userData) {
            secret_collection_for_alias(m_service.get(), alias, SECRET_COLLECTION_NONE,
                                        m_loop.cancellable(), callback, userData);
        },
        [](GAsyncResult* result, GError** error) {
            return GObjectPtr<SecretCollection>(secret_collection_for_alias_finish(result, error));
        });
}

bool SecretConversation::collectionLocked(const char* path) {
    GDBusConnection* bus = connection();
    const GVariantPtr reply = completed(
        m_loop,
        [&](GAsyncReadyCallback callback, gpointer userData) {
            g_dbus_connection_call(
                bus, g_dbus_proxy_get_name(G_DBUS_PROXY(m_service.get())), path,
                "org.freedesktop.DBus.Properties", "Get",
                g_variant_new("(ss)", "org.freedesktop.Secret.Collection", "Locked"),
                G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, -1, m_loop.cancellable(), callback,
                userData);
        },
        [&](GAsyncResult* result, GError** error) {
            return GVariantPtr(g_dbus_connection_call_finish(bus, result, error));
        });
    GVariant* raw = nullptr;
    g_variant_get(reply.get(), "(v)", &raw);
    const GVariantPtr value(raw);
    if (!g_variant_is_of_type(value.get(), G_VARIANT_TYPE_BOOLEAN))
        throw StoreFailure(StoreCause::notUnderstood);
    return g_variant_get_boolean(value.get());
}

GObjectListPtr SecretConversation::serviceItems() {
    const QByteArray service = m_label.toUtf8();
    const GHashTablePtr attributes(g_hash_table_new(g_str_hash, g_str_equal));
    g_hash_table_insert(attributes.get(), const_cast<char*>("service"),
                        const_cast<char*>(service.constData()));
    return search(attributes.get(), SECRET_SEARCH_ALL);
}

void SecretConversation::replaceData(SecretItem* item, const QByteArray& data) {
    const SecretValuePtr value = secretValue(data);
    completed(
        m_loop,
        [&](GAsyncReadyCallback callback, gpointer userData) {
            secret_item_set_secret(item, value.get(), m_loop.cancellable(), callback, userData);
        },
        [&](GAsyncResult* result, GError** error) {
            return secret_item_set_secret_finish(item, result, error);
        },
        true);
}

void SecretConversation::create(const char* collection, const QByteArray& data) {
    const SecretValuePtr value = secretValue(data);
    const QByteArray label = m_label.toUtf8();
    completed(
        m_loop,
        [&](GAsyncReadyCallback callback, gpointer userData) {
            secret_service_store(m_service.get(), CredentialQuery::schema(), m_query.attributes(),
                                 collection, label.constData(), value.get(), m_loop.cancellable(),
                                 callback, userData);
        },
        [&](GAsyncResult* result, GError** error) {
            return secret_service_store_finish(m_service.get(), result, error);
        },
        true);
}

void SecretConversation::remove(SecretItem* item) {
    completed(
        m_loop,
        [&](GAsyncReadyCallback callback, gpointer userData) {
            secret_item_delete(item, m_loop.cancellable(), callback, userData);
        },
        [&](GAsyncResult* result, GError** error) {
            return secret_item_delete_finish(item, result, error);
        });
}

int SecretConversation::unlock(GList* items) {
    return completed(
        m_loop,
        [&](GAsyncReadyCallback callback, gpointer userData) {
            secret_service_unlock(m_service.get(), items, m_loop.cancellable(), callback, userData);
        },
        [&](GAsyncResult* result, GError** error) {
            return secret_service_unlock_finish(m_service.get(), result, nullptr, error);
        });
}

void SecretConversation::loadSecret(SecretItem* item) {
    const bool loaded = completed(
        m_loop,
        [&](GAsyncReadyCallback callback, gpointer userData) {
            secret_item_load_secret(item, m_loop.cancellable(), callback, userData);
        },
        [&](GAsyncResult* result, GError** error) {
            return secret_item_load_secret_finish(item, result, error);
        });
    if (!loaded)
        throw StoreFailure(StoreCause::locked);
}

GDBusConnection* SecretConversation::connection() const {
    return g_dbus_proxy_get_connection(G_DBUS_PROXY(m_service.get()));
}
