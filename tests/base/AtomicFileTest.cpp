#include "core/base/AtomicFile.h"

#include "core/base/Errors.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>

namespace {

mode_t modeOf(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return info.st_mode & 07777;
}

QByteArray contentOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList entries(const QString& directory) {
    return QDir(directory).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                     QDir::NoDotAndDotDot);
}

class AtomicFileTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_root.isValid()); }
    QString path(const char* name) const {
        return m_root.path() + QLatin1Char('/') + QLatin1String(name);
    }

    QTemporaryDir m_root;
};

TEST_F(AtomicFileTest, ReplacesAWiderFileWithTheMode) {
    QFile old(path("servers.json"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old content that is longer than the new one");
    old.close();
    ASSERT_EQ(::chmod(QFile::encodeName(path("servers.json")).constData(), 0666), 0);

    writeAtomically(path("servers.json"), "[]", 0600);
    EXPECT_EQ(contentOf(path("servers.json")), QByteArray("[]"));
    EXPECT_EQ(modeOf(path("servers.json")), 0600u);
    EXPECT_EQ(entries(m_root.path()), QStringList{QStringLiteral("servers.json")});
}

TEST_F(AtomicFileTest, SetsTheModeWhateverTheMask) {
    const mode_t old = ::umask(0);
    writeAtomically(path("askpass.sh"), "#!/bin/sh\n", 0700);
    ::umask(0077);
    writeAtomically(path("known_hosts_X"), "", 0600);
    ::umask(old);
    EXPECT_EQ(modeOf(path("askpass.sh")), 0700u);
    EXPECT_EQ(modeOf(path("known_hosts_X")), 0600u);
    EXPECT_EQ(contentOf(path("known_hosts_X")), QByteArray());
}

TEST_F(AtomicFileTest, WritesLargeContentCompletely) {
    QByteArray data(5 * 1024 * 1024 + 17, '\0');
    for (qsizetype i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i * 7);
    writeAtomically(path("big"), data, 0600);
    EXPECT_EQ(contentOf(path("big")), data);
}

TEST_F(AtomicFileTest, FailureLeavesNoTemporaryFile) {
    ASSERT_TRUE(QDir().mkdir(path("taken")));
    try {
        writeAtomically(path("taken"), "data", 0600);
        ADD_FAILURE() << "wrote over a directory";
    } catch (const SystemError& error) {
        EXPECT_EQ(error.code(), EISDIR);
        EXPECT_TRUE(error.description().startsWith(path("taken")));
    }
    EXPECT_EQ(entries(m_root.path()), QStringList{QStringLiteral("taken")});

    try {
        writeAtomically(path("missing/servers.json"), "data", 0600);
        ADD_FAILURE() << "wrote into a missing directory";
    } catch (const SystemError& error) {
        EXPECT_EQ(error.code(), ENOENT);
    }
}

} // namespace
