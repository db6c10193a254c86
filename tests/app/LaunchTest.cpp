#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Runs the built program in a directory of its own, as a user would start it.
class LaunchTest : public testing::Test {
protected:
    LaunchTest() {
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        environment.remove(QStringLiteral("RERAZIDEVARA_ASKPASS_REQUEST"));
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), data.path());
        process.setWorkingDirectory(work.path());
    }

    void start(const QStringList& arguments) {
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(RERAZIDEVARA_BINARY), arguments);
        ASSERT_TRUE(process.waitForStarted()) << process.errorString().toStdString();
    }

    // Generous: only proves that the program did not hang.
    void finish() {
        ASSERT_TRUE(process.waitForFinished(60000)) << "the program did not end";
        ASSERT_EQ(process.exitStatus(), QProcess::NormalExit);
    }

    QString inWork(const QString& name) const { return work.filePath(name); }
    QStringList workFiles() const { return QDir(work.path()).entryList(QDir::Files); }
    QStringList dataFiles() const {
        return QDir(data.path() + QStringLiteral("/ReraziDevara")).entryList(QDir::Files);
    }

    QTemporaryDir work;
    QTemporaryDir data;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    QProcess process;
};

TEST_F(LaunchTest, SnapshotSavesAPictureOfTheWindowWithoutTouchingTheProfiles) {
    start({QStringLiteral("--snapshot"), QStringLiteral("window.png")});
    finish();
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    EXPECT_EQ(process.readAllStandardOutput(), QByteArray("Own-window snapshot saved\n"));

    const QImage picture(inWork(QStringLiteral("window.png")), "PNG");
    ASSERT_FALSE(picture.isNull());
    EXPECT_GE(picture.width(), 960);
    EXPECT_GE(picture.height(), 680);
    EXPECT_TRUE(QDir(data.path()).isEmpty()) << "the preview created files";
}

TEST_F(LaunchTest, SnapshotIgnoresAnUnreadableProfileFile) {
    ASSERT_TRUE(QDir(data.path()).mkpath(QStringLiteral("ReraziDevara")));
    const QString profiles = data.filePath(QStringLiteral("ReraziDevara/servers.json"));
    QFile garbage(profiles);
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write("\x01not json");
    garbage.close();
    ASSERT_TRUE(garbage.setPermissions(QFileDevice::Permissions()));

    start({QStringLiteral("--snapshot"), inWork(QStringLiteral("window.png"))});
    finish();
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_TRUE(QFile::exists(inWork(QStringLiteral("window.png"))));
    ASSERT_TRUE(garbage.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    ASSERT_TRUE(garbage.open(QIODevice::ReadOnly));
    EXPECT_EQ(garbage.readAll(), QByteArray("\x01not json"));
    EXPECT_EQ(dataFiles(), QStringList{QStringLiteral("servers.json")});
}

TEST_F(LaunchTest, SecondSnapshotArgumentIsNotThePath) {
    start({QStringLiteral("--snapshot"), QStringLiteral("first.png"), QStringLiteral("--snapshot"),
           QStringLiteral("second.png")});
    finish();
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_EQ(workFiles(), QStringList{QStringLiteral("first.png")});
}

TEST_F(LaunchTest, UnwritablePictureEndsWithStatus3AndNoMessage) {
    start({QStringLiteral("--snapshot"), QStringLiteral("missing/window.png")});
    finish();
    EXPECT_EQ(process.exitCode(), 3);
    EXPECT_TRUE(process.readAllStandardOutput().isEmpty());
    // Qt's own warnings may appear there, but no message of ours.
    EXPECT_FALSE(process.readAllStandardError().contains("Snapshot"));
    EXPECT_TRUE(workFiles().isEmpty());
}

TEST_F(LaunchTest, AskpassWinsOverSnapshot) {
    start(
        {QStringLiteral("--snapshot"), QStringLiteral("window.png"), QStringLiteral("--askpass")});
    finish();
    EXPECT_EQ(process.exitCode(), 1);
    EXPECT_TRUE(process.readAllStandardOutput().isEmpty());
    EXPECT_TRUE(workFiles().isEmpty());
}

TEST_F(LaunchTest, SnapshotWithoutPathIsANormalLaunch) {
    // A normal window needs a screen; the offscreen one stands in for it here.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    start({QStringLiteral("--snapshot")});
    EXPECT_FALSE(process.waitForFinished(2000)) << "the window closed by itself";
    EXPECT_EQ(process.state(), QProcess::Running);
    process.kill();
    process.waitForFinished();
    EXPECT_TRUE(workFiles().isEmpty());
    EXPECT_TRUE(dataFiles().isEmpty());
}

} // namespace
