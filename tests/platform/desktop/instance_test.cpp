// One running copy per data home; a copy that crashed leaves a lock that must not block.
#include "platform/desktop/instance.h"
#include "platform/filesystem/drives.h"
#include "support/scoped.h"
#include "support/testenv.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstring>
#include <future>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using testenv::EnvTest;

class InstanceTest : public EnvTest {
  protected:
    void TearDown() override { plat::releaseSingleInstance(); }
    QString lockPath() const { return env->home() + "/zelnori.lock"; }
};

TEST_F(InstanceTest, SecondCopyIsRefusedWhileTheFirstRuns) {
    {
        // Another running copy holds the lock.
        QLockFile other(lockPath());
        ASSERT_TRUE(other.tryLock(0));
        EXPECT_EQ(plat::acquireSingleInstance(), plat::InstanceLock::OtherCopy);
    }
    EXPECT_EQ(plat::acquireSingleInstance(), plat::InstanceLock::Acquired);
    EXPECT_EQ(plat::acquireSingleInstance(), plat::InstanceLock::Acquired); // asking again changes nothing
    EXPECT_TRUE(QFile::exists(lockPath()));
    QLockFile second(lockPath());
    EXPECT_FALSE(second.tryLock(0));
    plat::releaseSingleInstance();
    EXPECT_FALSE(QFile::exists(lockPath()));
    EXPECT_TRUE(second.tryLock(0));
}

TEST_F(InstanceTest, LockOfACrashedCopyDoesNotBlock) {
    // The lock a live holder writes, with the number of a process that has ended.
    QTemporaryDir scratch;
    QByteArray content;
    {
        QLockFile sample(scratch.path() + "/sample.lock");
        ASSERT_TRUE(sample.tryLock(0));
        QFile f(scratch.path() + "/sample.lock");
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        content = f.readAll();
    }
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ASSERT_GT(child, 0);
    ::waitpid(child, nullptr, 0);
    const qsizetype eol = content.indexOf('\n');
    ASSERT_GT(eol, 0);
    content = QByteArray::number(child) + content.mid(eol);
    testenv::writeFile(lockPath(), content);

    EXPECT_EQ(plat::acquireSingleInstance(), plat::InstanceLock::Acquired);
}

TEST_F(InstanceTest, EachDataHomeHasItsOwnLock) {
    ASSERT_EQ(plat::acquireSingleInstance(), plat::InstanceLock::Acquired);
    QTemporaryDir otherHome;
    QLockFile other(otherHome.path() + "/zelnori.lock");
    EXPECT_TRUE(other.tryLock(0));
}

// Asks the running copy from another thread while this one runs the event loop, as a later
// start in another process would.
std::optional<QByteArray> askFromAnotherThread(const QByteArray& request, const QByteArray& payload = {},
                                               QString* why = nullptr) {
    auto answer =
        std::async(std::launch::async, [&] { return plat::askRunningCopy(request, 10000, why, payload); });
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 20000));
    return answer.get();
}

TEST_F(InstanceTest, LaterStartsReachTheRunningCopyWhateverTheRuntimeFolder) {
    QTemporaryDir scratch;
    // A runtime folder whose socket path would not fit a socket's address (108 bytes).
    const QString deep = scratch.path() + "/" + QString(150 - scratch.path().size() - 1, 'r');
    QDir().mkpath(deep);
    QFile::setPermissions(deep, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // One that others may enter and write into.
    const QString shared = scratch.path() + "/shared";
    QDir().mkpath(shared);
    ::chmod(QFile::encodeName(shared).constData(), 0777);
    const struct {
        const char* what;
        std::optional<QByteArray> runtime;
    } cases[] = {{"150 characters long", QFile::encodeName(deep)},
                 {"not the user's own", QFile::encodeName(shared)},
                 {"not set", std::nullopt}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const testenv::ScopedEnv runtime("XDG_RUNTIME_DIR", c.runtime);
        testing::internal::CaptureStderr();
        QByteArray seen;
        QString why;
        ASSERT_TRUE(plat::listenForLaterStarts(
            [&](const QByteArray& request, const QByteArray& payload) {
                seen = request;
                return "ok " + QByteArray::number(payload.size());
            },
            &why))
            << why.toStdString();
        const QString path = plat::laterStartSocket();
        EXPECT_LE(QFile::encodeName(path).size(), 107) << path.toStdString();
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(QFileInfo(path).path()).constData(), &st), 0);
        EXPECT_EQ(st.st_uid, ::geteuid());
        EXPECT_EQ(st.st_mode & 077, 0u) << "nobody else reaches the socket's folder";
        // An import's text comes along whole, megabytes of it.
        const QByteArray text(3 << 20, 'x');
        EXPECT_EQ(askFromAnotherThread("import 1", text), "ok " + QByteArray::number(text.size()));
        EXPECT_EQ(seen, "import 1");
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(askFromAnotherThread("show"), "ok 0");
        plat::stopListening();
        const QString err = QString::fromLocal8Bit(testing::internal::GetCapturedStderr().c_str());
        EXPECT_LE(err.count('\n'), 1) << "one line at most: " << err.toStdString();
        if (!c.runtime) {
            EXPECT_TRUE(err.contains("XDG_RUNTIME_DIR")) << err.toStdString();
        }
    }
}

TEST_F(InstanceTest, ARequestItsSenderHasGivenUpOnIsNotHandedOn) {
    QStringList seen;
    ASSERT_TRUE(plat::listenForLaterStarts([&](const QByteArray& request, const QByteArray&) {
        seen << QString::fromUtf8(request);
        return QByteArray("ok");
    }));
    // Sent whole, then the sender is gone before the copy reads it.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(plat::laterStartSocket());
    std::memcpy(addr.sun_path, path.constData(), size_t(path.size()));
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::write(fd, "import 99999999999999 +3\nabc", 28), 28);
    ::close(fd);
    // A later request is answered; the one before it was read first, and dropped.
    EXPECT_EQ(askFromAnotherThread("show"), "ok");
    EXPECT_EQ(seen, QStringList{"show"});
}

// The request reader on the bytes a later start sends, in pieces of every size: the same
// request whatever the pieces, and a line too long or announcing too much is refused.
TEST(RequestReaderTest, ReadsTheLineAndTheBytesItAnnouncesWhateverThePieces) {
    using State = plat::RequestReader::State;
    const QByteArray longLine(plat::MaxRequestLine - 1, 'x');
    const struct {
        const char* what;
        QByteArray bytes;
        State state;
        QByteArray line, payload;
    } cases[] = {
        {"a line", "show\n", State::Whole, "show", ""},
        {"blanks around it", "  show \r\n", State::Whole, "show", ""},
        {"bytes announced", "import 5 +3\nabcdef", State::Whole, "import 5", "abc"},
        {"no bytes announced", "import 5 +0\n", State::Whole, "import 5", ""},
        {"bytes still to come", "import 5 +4\nabc", State::Reading, "import 5", ""},
        {"no line end yet", "show", State::Reading, "", ""},
        {"the longest line", longLine + '\n', State::Whole, longLine, ""},
        {"a line too long", longLine + "xx\n", State::Refused, "", ""},
        {"a line too long, no end", longLine + "xxxxx", State::Refused, "", ""},
        {"too many bytes announced", "import 5 +" + QByteArray::number(plat::MaxRequestPayload + 1) + "\n",
         State::Refused, "", ""},
        {"no number announced", "import 5 +x\n", State::Refused, "", ""},
    };
    for (const auto& c : cases) {
        for (const qsizetype piece : {qsizetype(1), qsizetype(3), qsizetype(1) << 20}) {
            SCOPED_TRACE(testing::Message() << c.what << ", pieces of " << piece);
            plat::RequestReader reader;
            for (qsizetype at = 0; at < c.bytes.size() && reader.state() == State::Reading;) {
                const qsizetype n = std::min<qsizetype>({piece, reader.room(), c.bytes.size() - at});
                ASSERT_GT(n, 0);
                reader.take(c.bytes.mid(at, n));
                at += n;
            }
            EXPECT_EQ(reader.state(), c.state);
            if (c.state == State::Whole) {
                EXPECT_EQ(reader.line(), c.line);
                EXPECT_EQ(reader.takePayload(), c.payload);
                EXPECT_EQ(reader.room(), 0);
            }
        }
    }
}

// A request line that reads as another when sent alone (it ends in a word like " +3", or in a
// blank) still reaches the running copy as it was sent.
TEST_F(InstanceTest, ARequestThatLooksLikeAnAnnouncementArrivesAsSent) {
    QByteArrayList seen;
    ASSERT_TRUE(plat::listenForLaterStarts([&](const QByteArray& request, const QByteArray& payload) {
        seen << request + '|' + payload;
        return QByteArray("ok");
    }));
    EXPECT_EQ(askFromAnotherThread("look +3"), "ok");
    EXPECT_EQ(askFromAnotherThread("look +3", "abc"), "ok");
    EXPECT_EQ(askFromAnotherThread("show"), "ok");
    EXPECT_EQ(seen, (QByteArrayList{"look +3|", "look +3|abc", "show|"}));
    EXPECT_EQ(plat::requestBytes("show"), "show\n") << "a plain request goes as it always went";
}

TEST_F(InstanceTest, ARequestFromAnotherUserIsRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "connecting as another user needs root";
    // A runtime folder whose way there another user may walk.
    QTemporaryDir open;
    ::chmod(QFile::encodeName(open.path()).constData(), 0711);
    QDir().mkpath(open.path() + "/runtime");
    ::chmod(QFile::encodeName(open.path() + "/runtime").constData(), 0700);
    const testenv::ScopedEnv runtime("XDG_RUNTIME_DIR", QFile::encodeName(open.path() + "/runtime"));
    bool handled = false;
    ASSERT_TRUE(plat::listenForLaterStarts([&](const QByteArray&, const QByteArray&) {
        handled = true;
        return QByteArray("ok");
    }));
    // The socket and its folder opened to everybody, so that only the check of the peer's user
    // stands in the way.
    const QByteArray path = QFile::encodeName(plat::laterStartSocket());
    ::chmod(QFile::encodeName(QFileInfo(QString::fromUtf8(path)).path()).constData(), 0777);
    ::chmod(path.constData(), 0777);
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::memcpy(addr.sun_path, path.constData(), size_t(path.size()));
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) ::_exit(4);
        if (::write(fd, "show\n", 5) != 5) ::_exit(5);
        char answer[16];
        struct pollfd p = {fd, POLLIN, 0};
        if (::poll(&p, 1, 10000) <= 0) ::_exit(6);
        ::_exit(::read(fd, answer, sizeof answer) > 0 ? 1 : 0); // 0: closed without an answer
    }
    ASSERT_GT(child, 0);
    int status = -1;
    EXPECT_TRUE(QTest::qWaitFor([&] { return ::waitpid(child, &status, WNOHANG) == child; }, 20000));
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: answered; 4: could not connect at all";
    EXPECT_FALSE(handled);
}

} // namespace
