// Cache files: where they live, their mapping (safe when the file is cut short under it) and their
// replacement whole, also by two writers at once.
#include "platform/filesystem/cachefile.h"
#include "support/testenv.h"
#include <QDir>
#include <QFile>
#include <atomic>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace {

using testenv::EnvTest;

class CacheFileTest : public EnvTest {
  protected:
    QString folder() const { return QFile::decodeName(qgetenv("XDG_CACHE_HOME")) + "/zelnori"; }
};

TEST_F(CacheFileTest, TheCacheLivesUnderTheCacheHomeAndATestNeverReachesTheRealOne) {
    const QByteArray home = qgetenv("XDG_CACHE_HOME");
    EXPECT_TRUE(home.startsWith(QFile::encodeName(env->home())));
    EXPECT_EQ(plat::cacheFilePath("faces"), QFile::decodeName(home) + "/zelnori/faces");
    // A relative value is no cache home.
    qputenv("XDG_CACHE_HOME", "relative/cache");
    EXPECT_EQ(plat::cacheFilePath("faces"), QDir::homePath() + "/.cache/zelnori/faces");
    qputenv("XDG_CACHE_HOME", home);
}

TEST_F(CacheFileTest, AFileCutShortUnderItsMappingReadsAsUnreadable) {
    const QString path = plat::cacheFilePath("faces");
    ASSERT_TRUE(plat::writeCacheFile(path, QByteArray(64 * 1024, 'a')));
    plat::MappedFile map(path);
    ASSERT_TRUE(map.isOpen());
    char buf[16];
    ASSERT_TRUE(map.read(60000, sizeof buf, buf));
    EXPECT_EQ(QByteArray(buf, sizeof buf), QByteArray(sizeof buf, 'a'));
    EXPECT_FALSE(map.read(64 * 1024 - 8, sizeof buf, buf)); // past the end
    EXPECT_FALSE(map.read(~std::uint64_t(0), 2, buf));
    // Another program cuts the file short in place: the pages are gone from under the mapping.
    ASSERT_EQ(::truncate(QFile::encodeName(path).constData(), 0), 0);
    EXPECT_FALSE(map.read(60000, sizeof buf, buf));
    EXPECT_FALSE(plat::MappedFile(path).isOpen());
    EXPECT_FALSE(plat::MappedFile(path + ".missing").isOpen());
}

// Two writers replace the file over and over while it is read: every reading finds one writer's
// bytes whole, and nothing is left beside the file at the end.
TEST_F(CacheFileTest, TwoWritersAtOnceNeverLeaveATornFile) {
    const QString path = plat::cacheFilePath("faces");
    const QByteArray a(300 * 1024, 'a'), b(200 * 1024, 'b');
    ASSERT_TRUE(plat::writeCacheFile(path, a));
    std::atomic<int> running{2};
    std::atomic<int> failed{0};
    const auto writer = [&](const QByteArray& bytes) {
        for (int i = 0; i < 40; ++i)
            failed += !plat::writeCacheFile(path, bytes);
        --running;
    };
    std::thread t1(writer, a), t2(writer, b);
    int readings = 0, torn = 0;
    while (running > 0 || readings < 10) {
        plat::MappedFile map(path);
        ASSERT_TRUE(map.isOpen());
        QByteArray seen(qsizetype(map.size()), Qt::Uninitialized);
        ASSERT_TRUE(map.read(0, map.size(), seen.data()));
        torn += seen != a && seen != b;
        ++readings;
    }
    t1.join();
    t2.join();
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files | QDir::Hidden), QStringList{"faces"});
}

TEST_F(CacheFileTest, WhatAKilledWriteLeftIsRemovedByTheNextWrite) {
    const QString path = plat::cacheFilePath("faces");
    ASSERT_TRUE(plat::writeCacheFile(path, "old"));
    testenv::writeFile(path + ".new-Ab3xYz", "half");
    // One a live write holds is left alone.
    testenv::writeFile(path + ".new-Live01", "being written");
    const int held = ::open(QFile::encodeName(path + ".new-Live01").constData(), O_RDONLY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    ASSERT_TRUE(plat::writeCacheFile(path, "new"));
    EXPECT_EQ(testenv::readFile(path), "new");
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{"faces", "faces.new-Live01"}));
    ::close(held);
}

TEST_F(CacheFileTest, AFolderThatCannotBeMadeMeansNoCacheAndNoError) {
    testenv::writeFile(QFile::decodeName(qgetenv("XDG_CACHE_HOME")) + "/zelnori", "a file in the way");
    EXPECT_FALSE(plat::writeCacheFile(plat::cacheFilePath("faces"), "x"));
}

} // namespace
