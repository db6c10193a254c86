// Secret Service sessions against KWallet (run-test.sh --kwallet), which refuses
// one session key in 256 and, of those it takes, does not share one in 256 with
// libsecret: a bad key must cost the store nothing. Saves and lookups run until
// each kind of bad key has been seen where it matters, so the test shows them every
// time (expected after a few hundred rounds, allowed up to roundLimit).
#include "core/credentials/conversation/GLibHandles.h"
#include "core/credentials/store/OstrelSecrets.h"
#include "tests/credentials/TestAccounts.h"
#include "tests/support/TestProvider.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <gio/gio.h>

namespace {

// The odds that one kind of bad key stays away this long are below 1 in 10^5.
constexpr int roundLimit = 3000;

// What passes the process's shared session bus connection (the one libsecret
// uses): sessions asked for, keys refused, secrets the provider could not read.
class BusWatch {
public:
    BusWatch()
        : m_bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
        if (m_bus)
            m_filter = g_dbus_connection_add_filter(m_bus.get(), filter, this, nullptr);
    }
    ~BusWatch() {
        if (m_bus)
            g_dbus_connection_remove_filter(m_bus.get(), m_filter);
    }
    BusWatch(const BusWatch&) = delete;
    BusWatch& operator=(const BusWatch&) = delete;

    bool watching() const { return static_cast<bool>(m_bus); }

    std::atomic<int> sessions{0};
    // "Client public key size is invalid".
    std::atomic<int> refusedKeys{0};
    // "Can't find session": a secret sent through a session the provider cannot read.
    std::atomic<int> unreadSecrets{0};

private:
    // On GDBus's worker thread.
    static GDBusMessage* filter(GDBusConnection*, GDBusMessage* message, gboolean incoming,
                                gpointer data) {
        auto* watch = static_cast<BusWatch*>(data);
        const GDBusMessageType type = g_dbus_message_get_message_type(message);
        const char* member = g_dbus_message_get_member(message);
        const char* error = g_dbus_message_get_error_name(message);
        if (!incoming && type == G_DBUS_MESSAGE_TYPE_METHOD_CALL && member != nullptr &&
            std::strcmp(member, "OpenSession") == 0)
            ++watch->sessions;
        if (incoming && type == G_DBUS_MESSAGE_TYPE_ERROR && error != nullptr) {
            if (std::strcmp(error, "org.freedesktop.DBus.Error.InvalidArgs") == 0)
                ++watch->refusedKeys;
            if (std::strcmp(error, "org.freedesktop.DBus.Error.UnknownObject") == 0)
                ++watch->unreadSecrets;
        }
        return message;
    }

    GObjectPtr<GDBusConnection> m_bus;
    guint m_filter = 0;
};

TEST(SessionKey, SavesAndLookupsAnswerThoughTheProviderTakesSomeKeysBadly) {
    ASSERT_EQ(testProvider(), TestProvider::kwallet)
        << "only KWallet takes session keys badly: run through run-test.sh --kwallet";
    const BusWatch bus;
    ASSERT_TRUE(bus.watching()) << "no session bus to watch";
    const QString account = newProfileAccount();
    // A lookup that needed more sessions than the keys refused in it explain was
    // given a session whose secrets libsecret could not decode.
    bool unreadLookup = false;
    for (int round = 1; bus.refusedKeys == 0 || bus.unreadSecrets == 0 || !unreadLookup; ++round) {
        ASSERT_LE(round, roundLimit)
            << "no bad key of some kind in " << roundLimit << " rounds: refused " << bus.refusedKeys
            << ", unread in saves " << bus.unreadSecrets << ", unread in lookups " << unreadLookup;
        const QString secret = QStringLiteral("round %1 第%1轮").arg(round);
        ASSERT_NO_THROW(OstrelSecrets::save(secret, account)) << "save " << round;
        const int sessions = bus.sessions;
        const int refused = bus.refusedKeys;
        const OstrelSecrets::Lookup found = OstrelSecrets::lookup(account);
        ASSERT_FALSE(found.failure.has_value())
            << "lookup " << round << " failed with " << static_cast<int>(*found.failure);
        ASSERT_EQ(found.secret, secret) << "lookup " << round;
        if (bus.sessions - sessions > 1 + bus.refusedKeys - refused)
            unreadLookup = true;
    }
    OstrelSecrets::save(QString(), account);
}

} // namespace
