// A Secret Service that never answers (this binary's session bus is a socket that
// accepts and never replies): the editor's save fails with its number after the
// store's short limit, and the main thread keeps turning all the while, with Qt's
// global pool, where the raster engine's fills run, free for painting.
#include "tests/model/ModelTestSupport.h"
#include "tests/support/SilentSocket.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThreadPool>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(ModelStalledStoreTest, SavingKeepsTheMainThreadTurningAndFailsWithTheNoAnswerNumber) {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    ASSERT_FALSE(runtime.isEmpty()) << "run through tests/support/run-test.sh";
    // Where GLib looks for the session bus when no address is given.
    const SilentSocket bus(runtime + QStringLiteral("/bus"));
    clearSupportDirectory();
    ScriptedPrompts prompts;
    const auto model = std::make_unique<OstrelModel>(false, prompts);

    model->beginEdit(std::nullopt);
    ServerProfile draft = model->draft();
    draft.host = QStringLiteral("127.0.0.1");
    draft.auth = Auth::password;
    model->setDraft(draft);
    model->setCredential(QStringLiteral("typed password"));

    // What the window needs to paint: the main thread's timers keep firing, and the
    // global pool takes work at once even when it has a single thread.
    QThreadPool::globalInstance()->setMaxThreadCount(1);
    int ticks = 0;
    int poolFree = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        ++ticks;
        if (QThreadPool::globalInstance()->tryStart([] {}))
            ++poolFree;
    });
    ticker.start(50);
    QElapsedTimer clock;
    clock.start();
    model->saveDraft();
    const qint64 elapsed = clock.elapsed();

    EXPECT_EQ(model->error(), QStringLiteral("无法保存钥匙串凭据：2"));
    EXPECT_TRUE(model->editing()) << "the sheet stays open after a failed save";
    EXPECT_TRUE(model->profiles().isEmpty());
    // Generous bounds: the store gives up within seconds, not after the two minutes an
    // unlock prompt may take; and the loop turned through most of the wait.
    EXPECT_LT(elapsed, 60'000);
    EXPECT_GE(ticks, static_cast<int>(elapsed / 50 / 4)) << elapsed << " ms, " << ticks << " ticks";
    EXPECT_GT(poolFree, 0) << "the save held the global pool's only thread";
}

} // namespace
