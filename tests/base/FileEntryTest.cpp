#include "core/base/FileEntry.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// Present means "something is at this name", a dangling link included; only a
// name that certainly holds nothing is absent.
TEST(FileEntryTest, TellsPresentFromCertainlyAbsent) {
    const QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    const QString file = directory.filePath(QStringLiteral("file"));
    QFile created(file);
    ASSERT_TRUE(created.open(QIODevice::WriteOnly));
    created.close();
    const QString link = directory.filePath(QStringLiteral("dangling"));
    ASSERT_EQ(::symlink("nowhere", QFile::encodeName(link).constData()), 0);

    EXPECT_TRUE(fileEntryExists(file));
    EXPECT_TRUE(fileEntryExists(directory.path()));
    EXPECT_TRUE(fileEntryExists(link));
    EXPECT_FALSE(fileEntryExists(directory.filePath(QStringLiteral("missing"))));
    EXPECT_FALSE(fileEntryExists(file + QStringLiteral("/below-a-file")));
    // Cut at the NUL, the name would be the directory itself.
    EXPECT_FALSE(fileEntryExists(directory.path() + QChar(0) + QStringLiteral("x")));
}

} // namespace
