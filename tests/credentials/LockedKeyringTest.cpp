// A locked default collection: nothing may prompt from a process that cannot show a
// prompt, nothing may hang, and failures are reported, never taken for success.
#include "core/base/Errors.h"
#include "core/credentials/OstrelSecrets.h"
#include "tests/credentials/KeyringItems.h"
#include "tests/credentials/TestAccounts.h"

#include <QElapsedTimer>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace std::chrono_literals;

QString failureOf(const QString& secret, const QString& account) {
    try {
        OstrelSecrets::save(secret, account);
    } catch (const ToolError& error) {
        return error.message();
    }
    return QStringLiteral("(saved)");
}

TEST(LockedKeyringTest, ProfileCredentialsFailWithoutHangingAndOneShotCopiesStillWork) {
    const QString stored = newProfileAccount();
    OstrelSecrets::save(QStringLiteral("stored"), stored);
    KeyringItems::lockDefaultCollection();
    QElapsedTimer clock;
    clock.start();

    EXPECT_EQ(OstrelSecrets::read(stored), std::nullopt);
    const QRegularExpression saveFailure(QStringLiteral("^无法保存钥匙串凭据：-?[0-9]+$"));
    EXPECT_TRUE(saveFailure.match(failureOf(QStringLiteral("new"), stored)).hasMatch());
    EXPECT_TRUE(
        saveFailure.match(failureOf(QStringLiteral("new"), newProfileAccount())).hasMatch());
    const QRegularExpression removeFailure(QStringLiteral("^无法移除钥匙串凭据：-?[0-9]+$"));
    EXPECT_TRUE(removeFailure.match(failureOf(QString(), stored)).hasMatch());
    EXPECT_EQ(KeyringItems::paths(stored).size(), 1u) << "a refused removal removed nothing";

    const QString request = newRequestAccount();
    OstrelSecrets::save(QStringLiteral("copy"), request);
    EXPECT_EQ(OstrelSecrets::read(request), QStringLiteral("copy"));
    OstrelSecrets::save(QString(), request);
    EXPECT_TRUE(KeyringItems::paths(request).empty());

    // Far above the store's own deadlines for a service that answers; proves only
    // that no unlock prompt was waited for.
    EXPECT_LT(std::chrono::milliseconds(clock.elapsed()), 60s);
}

} // namespace
