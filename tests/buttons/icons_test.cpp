// Button faces: a 36 x 36 picture with the icon at its natural size in the top-left corner,
// restored from the recorded icon file and index; icon handles live only while drawing.
#include "app/controllers.h"
#include "buttons/buttoncontroller.h"
#include "core/facefile.h"
#include "fileops/filecontroller.h"
#include "pages/toolcontroller.h"
#include "panelfixture.h"
#include "platform/filesystem/cachefile.h"
#include "platform/formats/codepage.h"
#include "platform/formats/icons.h"
#include "support/iconfixtures.h"
#include "support/storeedit.h"
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <utility>

using namespace btntest;

namespace {

class IconTest : public PanelTest {
  protected:
    QImage face(int k) const { return w->btn[size_t(k)]->picture().toImage(); }
    // The face a button shows for an icon, made from the icon's images the plain way
    // (plat::extractIconFully): 36 x 36, clear, the icon at its natural size in the top-left
    // corner.
    static QImage iconFace(const QString& file, int index) {
        QImage out(36, 36, QImage::Format_ARGB32_Premultiplied);
        out.fill(Qt::transparent);
        const plat::FullIcon icon = plat::extractIconFully(file, index);
        if (!icon.face.isNull()) {
            QPainter p(&out);
            p.drawImage(0, 0, icon.face);
        }
        return out.convertToFormat(QImage::Format_ARGB32);
    }
    static bool blank(const QImage& img) {
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (qAlpha(img.pixel(x, y)) != 0) return false;
        return true;
    }
};

TEST_F(IconTest, OwnIconIsDrawnAtItsNaturalSizeInTheTopLeftCorner) {
    const QString own = makeFile("C:\\TOOLS\\BLUE.ICO", icoBytes());
    buttons::buttonsOf(*w).RegisterFile(own);
    ASSERT_EQ(w->store.page().count(), 1);
    const QImage img = face(0);
    ASSERT_EQ(img.size(), QSize(36, 36));
    const QColor inside = img.pixelColor(16, 16);
    EXPECT_EQ(inside.alpha(), 255);
    EXPECT_GT(inside.blue(), 150);
    EXPECT_LT(inside.red(), 80);
    EXPECT_EQ(img.pixelColor(31, 31).alpha(), 255);
    // The strip beyond 32 pixels is the scratch picture's background.
    for (int i = 0; i < 36; ++i) {
        EXPECT_EQ(img.pixelColor(34, i).alpha(), 0) << i;
        EXPECT_EQ(img.pixelColor(i, 34).alpha(), 0) << i;
    }
}

TEST_F(IconTest, RestoringDrawsTheRecordedIconOrLeavesTheFaceEmpty) {
    struct Case {
        const char* what;
        QString file;
        int index;
        bool drawn;
    };
    const QString own = makeFile("C:\\TOOLS\\BLUE.ICO", icoBytes());
    const Case cases[] = {
        {"own icon", own, 0, true},
        {"shell folder", shellLibrary(), 3, true},
        {"shell shortcut", shellLibrary(), 29, true},
        {"icon file gone", "C:\\TOOLS\\GONE.ICO", 0, false},
        {"index beyond the file", own, 5, false},
        {"not an icon source", makeFile("C:\\DATA\\A.TXT"), 0, false},
    };
    for (const Case& c : cases)
        putButton("C:\\X\\" + QString::fromLatin1(c.what));
    const int handles = plat::liveIconCount();
    for (int i = 0; i < int(std::size(cases)); ++i) {
        SCOPED_TRACE(cases[i].what);
        // Another button drawn just before must not show through.
        testenv::setButtonField(w->store, 0, &core::ButtonEntry::iconFile, QString(own));
        testenv::setButtonField(w->store, 0, &core::ButtonEntry::iconIndex, int(0));
        w->restoreButtonIcon(0);
        testenv::setButtonField(w->store, i, &core::ButtonEntry::iconFile, QString(cases[i].file));
        testenv::setButtonField(w->store, i, &core::ButtonEntry::iconIndex, int(cases[i].index));
        w->restoreButtonIcon(i);
        const QImage img = face(i);
        EXPECT_EQ(img.size(), QSize(36, 36));
        EXPECT_EQ(!blank(img), cases[i].drawn);
    }
    EXPECT_EQ(plat::liveIconCount(), handles);
    EXPECT_TRUE(messages().empty());
}

TEST_F(IconTest, RegistrationReleasesEveryIconHandle) {
    const int handles = plat::liveIconCount();
    buttons::buttonsOf(*w).RegisterFile(makeFile("C:\\TOOLS\\BLUE.ICO", icoBytes()));
    buttons::buttonsOf(*w).RegisterFile(makeFile("C:\\DATA\\MEMO.TXT"));
    buttons::buttonsOf(*w).RegisterFile(makeFile("C:\\DATA\\GO.LNK", QByteArray("\x00\x01", 2)));
    buttons::buttonsOf(*w).RegisterFile(makeFile("C:\\DATA\\RAW.ZQ9", QByteArray("\x00\x01", 2)));
    buttons::buttonsOf(*w).RegisterFile(makeFile("C:\\DATA\\RAW.ZQ9", QByteArray("\x00\x01", 2))); // refused
    buttons::buttonsOf(*w).WinMsg1_Message(0x233, plat::makeDrop({makeFolder("C:\\DATA\\SUB")}));
    EXPECT_EQ(w->store.page().count(), 5);
    EXPECT_EQ(plat::liveIconCount(), handles);
    for (int i = 0; i < w->store.page().count(); ++i)
        EXPECT_FALSE(blank(face(i))) << i;
}

void setModified(const QString& host, std::time_t when) {
    const struct timespec times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(host).constData(), times, 0), 0);
}

// Buttons that show the same icon share one face, drawn once and kept for later page loads for
// as long as the icon file stays the same file with the same size and time; a file changed in
// any of these ways gives its new icon.
TEST_F(IconTest, PageLoadsDrawEachIconOnceAndAgainWhenItsFileChanged) {
    const QRgb blue = qRgb(0, 0, 255), red = qRgb(220, 0, 0);
    const QByteArray blueIco = iconfix::icoFile({{1, 32, iconfix::dibIcon(32, blue)}});
    const QByteArray redIco = iconfix::icoFile({{1, 32, iconfix::dibIcon(32, red)}});
    ASSERT_EQ(blueIco.size(), redIco.size());
    const QString host = env->host("C:\\TOOLS\\A.ICO");
    const std::time_t t0 = 1700000000;
    const auto put = [](const QString& path, const QByteArray& bytes, std::time_t when) {
        testenv::writeFile(path, bytes);
        setModified(path, when);
    };
    put(host, blueIco, t0);
    const struct {
        const char* file;
        int index;
    } icons[] = {
        {"C:\\TOOLS\\A.ICO", 0},
        {"c:\\tools\\a.ico", 0},
        {"C:\\WINDOWS\\system\\shell32.dll", 3},
        {"C:\\WINDOWS\\SYSTEM\\SHELL32.DLL", 3},
        {"C:\\WINDOWS\\system\\shell32.dll", 29},
    };
    QStringList page = {" 4", "P"};
    for (int i = 0; i < 5; ++i)
        page << makeFile(QStringLiteral("C:\\DATA\\%1.txt").arg(i)) << icons[i].file << QString::number(i)
             << QStringLiteral(" %1").arg(icons[i].index);
    plat::writeTextFile("C:\\WINDOWS\\znP1.ini", page);
    const auto load = [&] {
        w->clearPanel();
        w->ReadPage(1);
        ASSERT_EQ(w->store.page().count(), 5);
    };
    const auto key = [&](int i) { return w->btn[size_t(i)]->picture().cacheKey(); };
    const auto colour = [&](int i) { return face(i).pixel(16, 16); };

    load();
    EXPECT_EQ(colour(0), blue);
    EXPECT_EQ(key(0), key(1));
    EXPECT_EQ(key(2), key(3));
    EXPECT_NE(key(2), key(4));
    EXPECT_NE(key(0), key(2));
    const qint64 iconFace = key(0), folderFace = key(2);
    load();
    EXPECT_EQ(key(0), iconFace);
    EXPECT_EQ(key(1), iconFace);
    EXPECT_EQ(key(3), folderFace);

    const struct {
        const char* what;
        std::function<void()> change;
    } changes[] = {
        {"rewritten in place, later", [&] { put(host, redIco, t0 + 60); }},
        {"rewritten in place at the same time, another size", [&] { put(host, icoBytes(), t0); }},
        {"replaced by another file of the same size and time",
         [&] {
             put(host + ".new", redIco, t0);
             ASSERT_EQ(
                 ::rename(QFile::encodeName(host + ".new").constData(), QFile::encodeName(host).constData()),
                 0);
         }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.what);
        put(host, blueIco, t0);
        load();
        ASSERT_EQ(colour(0), blue);
        c.change();
        load();
        EXPECT_NE(colour(0), blue);
        EXPECT_EQ(colour(1), colour(0));
        EXPECT_NE(key(0), iconFace);
    }
    EXPECT_TRUE(messages().empty());
}

// Faces are kept across starts in the cache: a later start shows the kept face for as long as
// its icon file is the one it was drawn from, and draws the face anew from a changed file; a
// cache that is damaged in any way is never trusted and is written whole again.
class KeptFaceTest : public IconTest {
  protected:
    const QRgb blue = qRgb(0, 0, 255), red = qRgb(220, 0, 0);
    const QByteArray blueIco = iconfix::icoFile({{1, 32, iconfix::dibIcon(32, blue)}});
    const QByteArray redIco = iconfix::icoFile({{1, 32, iconfix::dibIcon(32, red)}});
    const std::time_t t0 = 1700000000;
    QString icon() const { return env->host("C:\\TOOLS\\A.ICO"); }
    QString cache() const { return plat::cacheFilePath(QStringLiteral("faces")); }

    void SetUp() override {
        IconTest::SetUp();
        // Once: a restart (fresh()) runs the set-up again.
        if (std::exchange(prepared_, true)) return;
        testenv::writeFile(icon(), blueIco);
        setModified(icon(), t0);
        plat::writeTextFile("C:\\WINDOWS\\znP1.ini",
                            {" 1", "P", makeFile("C:\\DATA\\A.TXT"), "C:\\TOOLS\\A.ICO", "A", " 0",
                             makeFile("C:\\DATA\\B.TXT"), shellLibrary(), "B", " 3"});
    }
    // A new program on the same data home and cache, showing page 1.
    void start() {
        fresh();
        w->ReadPage(1);
        ASSERT_EQ(w->store.page().count(), 2);
    }
    // Runs the program on until it has written the faces of its page.
    void keepFaces() {
        const QDateTime before = QFileInfo(cache()).lastModified();
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(cache()).lastModified() != before, 10000);
    }
    QRgb colour(int k) const { return face(k).pixel(16, 16); }

  private:
    bool prepared_ = false;
};

TEST_F(KeptFaceTest, ALaterStartShowsTheKeptFaceUntilTheIconFileChanges) {
    start();
    EXPECT_EQ(colour(0), blue);
    const QImage folder = face(1);
    keepFaces();
    // Other bytes under the same identity (same file, size and time): the kept face is shown, so
    // nothing was drawn again.
    ASSERT_EQ(blueIco.size(), redIco.size());
    testenv::writeFile(icon(), redIco);
    setModified(icon(), t0);
    start();
    EXPECT_EQ(colour(0), blue);
    EXPECT_EQ(face(1), folder);
    // The file's time changed: the new face after the restart, and kept from then on.
    setModified(icon(), t0 + 60);
    start();
    EXPECT_EQ(colour(0), red);
    keepFaces();
    start();
    EXPECT_EQ(colour(0), red);
    EXPECT_EQ(face(1), folder);
    EXPECT_TRUE(messages().empty()) << messages().front().text.toStdString();
}

TEST_F(KeptFaceTest, ADamagedCacheStartsNormallyWithTheRightFacesAndIsWrittenAgain) {
    start();
    const QImage iconFace = face(0), folderFace = face(1);
    keepFaces();
    const QByteArray good = testenv::readFile(cache());
    ASSERT_GT(good.size(), 48);
    QByteArray changedTime = good;
    // The modification time of the first entry, one second on: a face for a file that never was.
    changedTime[48 + 24 + 4] = char(changedTime[48 + 24 + 4] + 1);
    // The pixels of the first face (A.ICO's, the first drawn) start right after the table.
    qsizetype table = 0;
    for (int i = 7; i >= 0; --i)
        table = (table << 8) | quint8(good[32 + i]);
    ASSERT_LT(table + 200, good.size());
    QByteArray changedPixels = good;
    changedPixels[table + 36 * 4 * 16 + 64] = char(changedPixels[table + 36 * 4 * 16 + 64] ^ 0x20);
    QByteArray random(good.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < random.size(); ++i)
        random[i] = char((i * 7919 + 13) % 251);
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"empty", QByteArray()},
        {"cut short", good.left(good.size() / 2)},
        {"wrong magic", "XELFACES" + good.mid(8)},
        {"lengths past the end", good.left(24) + QByteArray(8, '\xff') + good.mid(32)},
        {"pixels changed", changedPixels},
        {"a table byte changed", changedTime},
        {"random bytes", random},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testenv::writeFile(icon(), redIco);
        setModified(icon(), t0); // the kept blue face would be wrong now
        testenv::writeFile(cache(), c.bytes);
        // A file with the same identity drawn anew: red, only a trusted entry could show blue.
        start();
        EXPECT_EQ(colour(0), red);
        EXPECT_EQ(face(1), folderFace);
        // The program writes the cache whole again.
        keepFaces();
        core::FaceFile file;
        plat::MappedFile map(cache());
        ASSERT_TRUE(file.open(
            map.size(), [&](std::uint64_t o, std::uint64_t n, void* out) { return map.read(o, n, out); }));
        EXPECT_GE(file.find(icon(), 0, 100), 0);
        testenv::writeFile(icon(), blueIco);
        setModified(icon(), t0);
        testenv::writeFile(cache(), good);
        start();
        EXPECT_EQ(face(0), iconFace);
    }
    EXPECT_TRUE(messages().empty());
}

// Each source gets the face of its own icon: an icon file its picture, a folder the shell's closed
// folder, a file of no known type the shell's plain document.
TEST_F(IconTest, ButtonsShowTheIconOfTheirSource) {
    const QString own = makeFile("C:\\TOOLS\\BLUE.ICO", icoBytes());
    buttons::buttonsOf(*w).RegisterFile(own);
    buttons::buttonsOf(*w).WinMsg1_Message(0x233, plat::makeDrop({makeFolder("C:\\DATA\\SUB")}));
    buttons::buttonsOf(*w).RegisterFile(makeFile("C:\\DATA\\RAW.ZQ9", QByteArray("\x00\x01", 2)));
    ASSERT_EQ(w->store.page().count(), 3);
    const struct {
        const char* what;
        QString file;
        int index;
    } expected[] = {
        {"icon file", own, 0},
        {"folder", shellLibrary(), 3},
        {"unknown type", shellLibrary(), 0},
    };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(expected[i].what);
        EXPECT_EQ(w->store.page().iconFile(i), expected[i].file);
        EXPECT_EQ(w->store.page().iconIndex(i), expected[i].index);
        const QImage want = iconFace(expected[i].file, expected[i].index);
        ASSERT_FALSE(blank(want)) << "the expected icon itself is missing";
        EXPECT_EQ(face(i).convertToFormat(QImage::Format_ARGB32), want);
    }
    // And so three different faces.
    EXPECT_NE(face(0), face(1));
    EXPECT_NE(face(1), face(2));
    EXPECT_NE(face(0), face(2));
}

} // namespace

namespace {

// On a dense screen the face keeps its 36 x 36 size in layout units and is drawn from the icon's
// larger image: a 64-pixel source gives a sharp 72 x 72 picture at twice the density.
TEST_F(IconTest, DenseScreensDrawTheFaceFromTheLargerImage) {
    const QRgb green = qRgb(0, 160, 0), blue = qRgb(0, 0, 255), red = qRgb(220, 0, 0);
    const QString both = makeFile(
        "C:\\TOOLS\\TWO.ICO",
        iconfix::icoFile({{1, 32, iconfix::dibIcon(32, green)}, {2, 64, iconfix::pngIcon(64, blue)}}));
    const QString small =
        makeFile("C:\\TOOLS\\ONE.ICO", iconfix::icoFile({{1, 32, iconfix::dibIcon(32, red)}}));
    const struct {
        qreal ratio;
        QString file;
        int pixels;
        QRgb colour;
    } cases[] = {
        {1.0, both, 36, green},
        {2.0, both, 72, blue},
        {1.5, both, 54, blue},
        {2.0, small, 72, red},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ratio << " " << c.file.toStdString());
        if (w->store.page().count() == 0) putButton("C:\\X\\A");
        w->pictureRatio = c.ratio;
        testenv::setButtonField(w->store, 0, &core::ButtonEntry::iconFile, QString(c.file));
        testenv::setButtonField(w->store, 0, &core::ButtonEntry::iconIndex, int(0));
        w->restoreButtonIcon(0);
        const QPixmap pic = w->btn[0]->picture();
        EXPECT_EQ(pic.size(), QSize(c.pixels, c.pixels));
        EXPECT_EQ(pic.deviceIndependentSize().toSize(), QSize(36, 36));
        const QImage img = pic.toImage();
        EXPECT_EQ(img.pixel(c.pixels * 16 / 36, c.pixels * 16 / 36) | 0xFF000000u, c.colour);
        // Nothing beyond the 32-unit icon.
        EXPECT_EQ(qAlpha(img.pixel(c.pixels - 2, c.pixels / 2)), 0);
    }
}

} // namespace
