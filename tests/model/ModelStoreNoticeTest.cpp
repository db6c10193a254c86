// Without any Secret Service (this binary runs without a session bus) a password
// login fails with ssh's own refusal; the error banner says why, once.
#include "tests/model/ModelRemoteFixture.h"

namespace {

using ModelStoreNoticeTest = ModelRemoteTest;

TEST_F(ModelStoreNoticeTest, AFailedLoginWithoutASecretServiceSaysSoOnce) {
    ServerProfile profile = serverProfile(QStringLiteral("没有密钥服务"));
    profile.auth = Auth::password;
    profile.keyPath.clear();
    trust(profile);
    const auto model = load({profile});

    model->refreshSelected(false);
    ASSERT_TRUE(waitUntilIdle(*model));
    EXPECT_EQ(model->messages().value(profile.id), QStringLiteral("读取失败"));
    EXPECT_EQ(model->error(),
              QStringLiteral("没有可用的 Secret Service 密钥服务，无法读取保存的密码和私钥口令。"));

    model->setError(std::nullopt);
    model->refreshSelected(false);
    ASSERT_TRUE(waitUntilIdle(*model));
    EXPECT_EQ(model->messages().value(profile.id), QStringLiteral("读取失败"));
    EXPECT_EQ(model->error(), std::nullopt) << "told once, not at every refresh";
}

} // namespace
