// Icons: handles from .ico files, PE and NE modules, the shell icon library, Linux programs and
// desktop entries; drawing and releasing them; damaged files.
#include "platform/filesystem/drives.h"
#include "platform/formats/iconres.h"
#include "platform/formats/icons.h"
#include "support/iconfixtures.h"
#include "support/scoped.h"
#include "support/testenv.h"
#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <sys/stat.h>

namespace {

using namespace iconfix;

// Colours that fill the test images. Each is distinct, so the colour at a face's centre shows
// which image was chosen.
const QRgb kRed = qRgb(220, 0, 0), kGreen = qRgb(0, 160, 0), kBlue = qRgb(0, 0, 255),
           kYellow = qRgb(255, 200, 0), kCyan = qRgb(0, 200, 200), kMagenta = qRgb(255, 0, 255);

// Two groups: a 16-pixel DIB (red), a 32-pixel DIB (green) and a 48-pixel PNG (blue); and a
// lone 32-pixel PNG (yellow).
std::vector<Image> sampleIcons() {
    // The first number is the image id that sampleGroups picks by position. Images 1 to 3 are DIB,
    // DIB and PNG at three sides, and image 4 is a second 32-pixel image, this time a PNG.
    return {{1, 16, dibIcon(16, kRed)},
            {2, 32, dibIcon(32, kGreen)},
            {3, 48, pngIcon(48, kBlue)},
            {4, 32, pngIcon(32, kYellow)}};
}
// Group 0 holds ids 1 to 3 and group 1 holds id 4 alone. Every module built from these groups
// should therefore report 2 when asked for its count with index -1.
std::vector<std::vector<Image>> sampleGroups() {
    const auto icons = sampleIcons();
    return {{icons[0], icons[1], icons[2]}, {icons[3]}};
}

// ---- helpers ---------------------------------------------------------------------------------

// A handle that frees itself.
struct Icon {
    // 0 means no icon. 1 is what ExtractIcon gives for an existing file of a kind that carries no
    // icons (see FilesWithoutIconsAndMissingFiles). Only values above 1 are live handles.
    plat::HICON h;
    explicit Icon(plat::HICON handle) : h(handle) {}
    ~Icon() {
        // 0 and 1 are results, not handles, so they are skipped. Every handle a test makes passes
        // through here, which is why the closing liveIconCount checks can expect zero.
        if (h > 1) plat::DestroyIcon(h);
    }
    // Copying is removed so a handle can be destroyed only once, by its one owner.
    Icon(const Icon&) = delete;
    Icon& operator=(const Icon&) = delete;
};

// The icon drawn on a cleared 36 x 36 face, as a button shows it.
QImage face(plat::HICON h, int x = 0, int y = 0) {
    // The image is 36 pixels, larger than the 32-pixel icon, so tests can check that nothing is
    // drawn past its edge, for example at (33, 33). It is non-premultiplied, so pixel() returns
    // the drawn colour unchanged.
    QImage img(36, 36, QImage::Format_ARGB32);
    // Cleared to alpha 0, so any pixel the icon does not touch reads as 0. A handle of 0 or 1, or
    // a released handle, leaves the whole image clear.
    img.fill(Qt::transparent);
    QPainter p(&img);
    plat::DrawIcon(p, x, y, h);
    // The painter is ended before the image is returned, so all drawing is finished.
    p.end();
    return img;
}

QRgb centre(plat::HICON h) {
    // (16, 16) lies inside a 32-pixel face drawn at the origin, so it carries the chosen image's
    // colour; without an icon it reads 0.
    return face(h).pixel(16, 16);
}

class IconsTest : public testenv::EnvTest {
  protected:
    // Writes the bytes where the environment maps the Windows path on the host, and returns the
    // Windows path ready for ExtractIcon. Calling it again on the same path is how the stamp tests
    // change a file.
    QString put(const QString& winPath, const QByteArray& bytes) {
        testenv::writeFile(env->host(winPath), bytes);
        return winPath;
    }
};

// ---- PE and NE modules -----------------------------------------------------------------------

struct ModuleCase {
    const char* name;
    const char* file;
    // Built lazily, so each test writes fresh bytes.
    std::function<QByteArray()> bytes;
};

class ModuleIcons : public IconsTest, public ::testing::WithParamInterface<ModuleCase> {};

TEST_P(ModuleIcons, GroupsCountAndFacesComeFromTheRightImages) {
    const QString file = put(GetParam().file, GetParam().bytes());
    // Index -1 asks for the number of icon groups instead of a handle.
    EXPECT_EQ(plat::ExtractIcon(file, -1), 2);
    {
        // Index 0 is the group holding the 16-, 32- and 48-pixel images.
        Icon first(plat::ExtractIcon(file, 0));
        ASSERT_GT(first.h, 1);
        // The face is the 32-pixel image, not the 16 or 48 one scaled.
        EXPECT_EQ(centre(first.h), kGreen);
        // iconImages yields the group's images smallest first, each at its own size.
        std::vector<int> sides;
        for (const QImage& img : plat::iconImages(first.h))
            sides.push_back(img.width());
        EXPECT_EQ(sides, (std::vector<int>{16, 32, 48}));
        // The last image is the 48-pixel PNG. (24, 24) is its centre, so this shows the PNG
        // decoded at its own size.
        EXPECT_EQ(plat::iconImages(first.h).back().pixel(24, 24), kBlue);
    }
    {
        // Index 1 is the group that holds only the yellow 32-pixel PNG.
        Icon second(plat::ExtractIcon(file, 1));
        ASSERT_GT(second.h, 1);
        EXPECT_EQ(centre(second.h), kYellow);
    }
    // One past the last group gives 0 (no icon), not 1, because the file is still an icon-bearing
    // kind.
    EXPECT_EQ(plat::ExtractIcon(file, 2), 0);
    // Both handles were released when their scopes closed, so any handle still live would have
    // come from ExtractIcon itself.
    EXPECT_EQ(plat::liveIconCount(), 0);
}

// The same icons in six containers: 32- and 64-bit PE, a .cpl, a PE with an unrelated extension
// (so content decides, not the name), one padded past its end, and a 16-bit NE module.
INSTANTIATE_TEST_SUITE_P(
    Formats, ModuleIcons,
    ::testing::Values(ModuleCase{"Pe32Exe", "C:\\APPS\\TOOL.EXE",
                                 [] { return buildPe(sampleIcons(), sampleGroups()).bytes; }},
                      ModuleCase{"Pe64Dll", "C:\\APPS\\lib64.dll",
                                 [] { return buildPe(sampleIcons(), sampleGroups(), true).bytes; }},
                      ModuleCase{"ControlPanel", "C:\\WINDOWS\\SYSTEM\\desk.cpl",
                                 [] { return buildPe(sampleIcons(), sampleGroups()).bytes; }},
                      ModuleCase{"PeUnderAnyName", "C:\\APPS\\program.bin",
                                 [] { return buildPe(sampleIcons(), sampleGroups()).bytes; }},
                      // Large files are mapped rather than read whole.
                      ModuleCase{"LargePe", "C:\\APPS\\BIG.EXE",
                                 [] {
                                     // 1 << 20 = 1,048,576 bytes of 'z' are appended after the
                                     // module. The resources stay at their offsets, only the file
                                     // grows.
                                     return buildPe(sampleIcons(), sampleGroups()).bytes +
                                            QByteArray(1 << 20, 'z');
                                 }},
                      ModuleCase{"Ne16Bit", "C:\\WINDOWS\\PROGMAN.EXE",
                                 [] { return buildNe(sampleIcons(), sampleGroups()); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(IconsTest, ModuleWithoutIconsHasNone) {
    // A well-formed module with no images and no groups: count 0, and index 0 gives 0.
    const QString file = put("C:\\APPS\\PLAIN.EXE", buildPe({}, {}).bytes);
    EXPECT_EQ(plat::ExtractIcon(file, -1), 0);
    EXPECT_EQ(plat::ExtractIcon(file, 0), 0);
    // A DOS program: MZ without a Windows header.
    QByteArray dos(0x80, '\0');
    dos[0] = 'M';
    dos[1] = 'Z';
    const QString com = put("C:\\DOS\\EDIT.EXE", dos);
    // Still 0 rather than 1: a file starting with MZ counts as a module, just one without icons.
    EXPECT_EQ(plat::ExtractIcon(com, -1), 0);
    EXPECT_EQ(plat::ExtractIcon(com, 0), 0);
}

// ---- damaged files ---------------------------------------------------------------------------

struct DamageCase {
    const char* name;
    const char* file;
    std::function<QByteArray()> bytes;
    int count;                               // expected ExtractIcon(-1); -2 for "any value the damage leaves"
    enum First { None, Icon, Either } first; // what index 0 gives
};

class DamagedFiles : public IconsTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedFiles, GiveNoIconWithoutCrashing) {
    // Each case names a file, its bytes, the count expected at -1, and what index 0 should give.
    const DamageCase& c = GetParam();
    const QString file = put(c.file, c.bytes());
    // ExtractIcon returns a handle type, so the count is cast to int for comparison.
    const int count = int(plat::ExtractIcon(file, -1));
    if (c.count >= 0) {
        EXPECT_EQ(count, c.count);
    } else {
        // For -2 cases only a bounded, non-negative count is required. 0x20000 = 131072 lies above
        // 0xffff + 0xffff = 131070, the most entries HugeRootEntryCount can claim.
        EXPECT_TRUE(count >= 0 && count <= 0x20000) << count;
    }
    // Indexes 0 to 2 cover both groups and one past the end.
    for (int index = 0; index < 3; ++index) {
        Icon icon(plat::ExtractIcon(file, index));
        // Either leaves index 0 unchecked: damage may or may not leave the first group readable.
        if (index == 0 && c.first == DamageCase::Icon) {
            EXPECT_GT(icon.h, 1);
        }
        if (index == 0 && c.first == DamageCase::None) {
            EXPECT_EQ(icon.h, 0);
        }
        EXPECT_NE(icon.h, 1); // an icon-bearing kind of file is never "not an icon file"
        // Whatever came back, 0 or a handle, is drawn; the image is thrown away, only finishing
        // the draw matters.
        face(icon.h);
    }
    // Released by each Icon at the end of its loop pass.
    EXPECT_EQ(plat::liveIconCount(), 0);
}

// goodPe gives only the bytes. goodLayout also keeps the offsets of headers and tables, so cases
// can patch a field at its known place.
QByteArray goodPe() {
    return buildPe(sampleIcons(), sampleGroups()).bytes;
}
PeFile goodLayout() {
    return buildPe(sampleIcons(), sampleGroups());
}
// Returns a fresh good module with the 32-bit value v written at byte offset at.
QByteArray patched32(qsizetype at, quint32 v) {
    PeFile pe = goodLayout();
    put32(pe.bytes, at, v);
    return pe.bytes;
}

// Each case breaks one thing in an otherwise good file: truncation at several depths, offsets and
// counts pushed to huge values, directories that loop, and images that do not decode. Each states
// its expected count and what index 0 gives.
const DamageCase kDamaged[] = {
    {"EmptyExe", "C:\\D\\empty.exe", [] { return QByteArray(); }, 0, DamageCase::None},
    {"MzOnly", "C:\\D\\mz.exe", [] { return QByteArray("MZ"); }, 0, DamageCase::None},
    {"TruncatedInHeaders", "C:\\D\\t1.exe", [] { return goodPe().left(0x90); }, 0, DamageCase::None},
    {"TruncatedBeforeResources", "C:\\D\\t2.exe", [] { return goodPe().left(0x1f0); }, 0, DamageCase::None},
    {"TruncatedInResourceTree", "C:\\D\\t3.exe", [] { return goodPe().left(0x230); }, 0, DamageCase::None},
    {"TruncatedInImages", "C:\\D\\t4.exe", [] { return goodPe().left(goodLayout().firstIconData + 40); }, -2,
     DamageCase::None},
    {"HeaderOffsetOutOfRange", "C:\\D\\lfanew.exe", [] { return patched32(0x3c, 0xfffffff0u); }, 0,
     DamageCase::None},
    {"UnknownOptionalHeader", "C:\\D\\magic.exe",
     [] {
         // The optional header starts with its magic word, replaced here by an unknown 0x1234, so
         // 32- and 64-bit layouts cannot be told apart and the count is 0.
         PeFile pe = goodLayout();
         put16(pe.bytes, pe.optionalHeader, 0x1234);
         return pe.bytes;
     },
     0, DamageCase::None},
    {"ResourceRvaOutsideSections", "C:\\D\\rva.exe",
     [] { return patched32(goodLayout().optionalHeader + 96 + 16, 0x7fff0000u); }, 0, DamageCase::None},
    {"RawPointerOutOfFile", "C:\\D\\raw.exe",
     [] { return patched32(goodLayout().sectionTable + 20, 0xffffff00u); }, 0, DamageCase::None},
    {"HugeSectionCount", "C:\\D\\sections.exe",
     [] {
         // peHeader + 6 is the COFF section count, set to 0xffff. The expected count 2 and a real
         // icon at index 0 mean the sections present are still read.
         PeFile pe = goodLayout();
         put16(pe.bytes, pe.peHeader + 6, 0xffff);
         return pe.bytes;
     },
     2, DamageCase::Icon},
    {"HugeRootEntryCount", "C:\\D\\root.exe",
     [] {
         // rsrc + 12 and + 14 are the root directory's named and id entry counts. Both are set to
         // 0xffff, far more entries than the file holds.
         PeFile pe = goodLayout();
         put16(pe.bytes, pe.rsrc + 12, 0xffff);
         put16(pe.bytes, pe.rsrc + 14, 0xffff);
         return pe.bytes;
     },
     -2, DamageCase::Either},
    {"GroupTypeLoopsToRoot", "C:\\D\\loop1.exe",
     [] {
         // The high bit marks a subdirectory, and offset 0 is the resource root, so following this
         // entry leads back to where the walk began. The count stays 2 but index 0 gives nothing.
         PeFile pe = goodLayout();
         put32(pe.bytes, pe.groupTypeEntry + 4, 0x80000000u); // subdirectory = the root itself
         return pe.bytes;
     },
     2, DamageCase::None},
    {"LanguageLoopsToItself", "C:\\D\\loop2.exe",
     [] {
         PeFile pe = goodLayout();
         // self is the language directory's own offset within the resource section.
         const quint32 self = quint32(pe.groupLanguageDir - pe.rsrc);
         // + 16 skips the directory's 16-byte header to its first entry, and + 4 is that entry's
         // offset field. Pointing it at its own directory makes a one-step loop.
         put32(pe.bytes, pe.groupLanguageDir + 16 + 4, 0x80000000u | self);
         return pe.bytes;
     },
     2, DamageCase::None},
    {"DataEntryHugeSize", "C:\\D\\size.exe",
     [] { return patched32(goodLayout().firstGroupDataEntry + 4, 0xfffffff0u); }, 2, DamageCase::None},
    {"DataEntryRvaOutOfRange", "C:\\D\\datarva.exe",
     [] { return patched32(goodLayout().firstGroupDataEntry, 0xfffffff0u); }, 2, DamageCase::None},
    {"GroupClaimsHugeCount", "C:\\D\\grpcount.exe",
     [] {
         // firstGroupData + 4 is the group header's image count. 0xffff is claimed while three
         // entries exist, yet index 0 must still yield an icon.
         PeFile pe = goodLayout();
         put16(pe.bytes, pe.firstGroupData + 4, 0xffff);
         return pe.bytes;
     },
     2, DamageCase::Icon},
    {"GroupNamesMissingImage", "C:\\D\\noimage.exe",
     [] {
         const auto icons = sampleIcons();
         // The only group names image id 99, while the module holds only id 4. The count is 1, but
         // no image can be found.
         return buildPe({icons[3]}, {{{99, 32, icons[3].bytes}}}).bytes;
     },
     1, DamageCase::None},
    {"ImageIsGarbage", "C:\\D\\garbage.exe",
     [] {
         // 300 'x' bytes serve as both image and group data, so nothing in the group can be read
         // as an image.
         return buildPe({{1, 32, QByteArray(300, 'x')}}, {{{1, 32, QByteArray(300, 'x')}}}).bytes;
     },
     1, DamageCase::None},
    {"DibClaimsHugeSides", "C:\\D\\huge.exe",
     [] {
         // Offsets 4 and 8 of the DIB's info header are width and height.
         QByteArray dib = dibIcon(32, kGreen);
         // Values near the 32-bit limit make any pixel count computed from them far larger than
         // the file.
         put32(dib, 4, 0x7fffffff);
         put32(dib, 8, 0x7ffffffe);
         return buildPe({{1, 32, dib}}, {{{1, 32, dib}}}).bytes;
     },
     1, DamageCase::None},
    {"NotAModuleButExeName", "C:\\D\\text.exe", [] { return QByteArray("just text\r\n"); }, 0,
     DamageCase::None},
    {"NeResourceTableOutOfRange", "C:\\D\\ne.exe",
     [] {
         QByteArray ne = buildNe(sampleIcons(), sampleGroups());
         // The 16-bit field at 0x40 + 0x24 is set to 0xfff0, which the case name describes as a
         // resource table out of range.
         put16(ne, 0x40 + 0x24, 0xfff0);
         return ne;
     },
     0, DamageCase::None},
    {"NeHugeShift", "C:\\D\\neshift.exe",
     [] {
         QByteArray ne = buildNe(sampleIcons(), sampleGroups());
         // 0xffff becomes the shift at this offset. Shifting any offset by that many bits cannot
         // give a position in the file.
         put16(ne, 0x80, 0xffff);
         return ne;
     },
     0, DamageCase::None},
    {"NeTruncated", "C:\\D\\netrunc.exe", [] { return buildNe(sampleIcons(), sampleGroups()).left(0xa0); },
     -2, DamageCase::None},
    {"IcoHeaderOnly", "C:\\D\\header.ico", [] { return icoFile({}).append(QByteArray("\1\0", 2)).left(6); },
     0, DamageCase::None},
    {"IcoOffsetOutOfRange", "C:\\D\\offset.ico",
     [] {
         QByteArray ico = icoFile({{1, 32, dibIcon(32, kGreen)}});
         // The first directory entry starts after the 6-byte header, and + 12 is its image offset
         // field. 0x7ffffff0 lies far past the file.
         put32(ico, 6 + 12, 0x7ffffff0u);
         return ico;
     },
     0, DamageCase::None},
    {"IcoImageTruncated", "C:\\D\\trunc.ico",
     [] {
         // Keeping only 200 bytes cuts the 32-pixel image short, so nothing decodes and the count
         // is 0.
         return icoFile({{1, 32, dibIcon(32, kGreen)}}).left(200);
     },
     0, DamageCase::None},
    {"IcoHugeCountOneImage", "C:\\D\\count.ico",
     [] {
         QByteArray ico = icoFile({{1, 32, dibIcon(32, kGreen)}});
         // Offset 4 is the image count. 0xffff is claimed with one entry present, yet the count
         // stays 1 and index 0 gives the icon.
         put16(ico, 4, 0xffff);
         return ico;
     },
     1, DamageCase::Icon},
    {"CursorWithIcoName", "C:\\D\\cursor.ico",
     [] {
         QByteArray ico = icoFile({{1, 32, dibIcon(32, kGreen)}});
         // Offset 2 is the resource type, 1 for icons and 2 for cursors. A cursor under an .ico
         // name gives count 0 and no icon.
         put16(ico, 2, 2);
         return ico;
     },
     0, DamageCase::None},
    {"EmptyIco", "C:\\D\\empty.ico", [] { return QByteArray(); }, 0, DamageCase::None},
};

// The case name becomes the test name suffix.
INSTANTIATE_TEST_SUITE_P(Cases, DamagedFiles, ::testing::ValuesIn(kDamaged),
                         [](const auto& info) { return std::string(info.param.name); });

// Bytes changed at random places (a fixed seed, so a failure can be repeated): every result
// is "no icon" or a handle, never a crash, a hang or a leak.
TEST_F(IconsTest, RandomlyDamagedModulesAndIconFiles) {
    // Four good files, one of each kind, each the starting point for damaged copies.
    const struct {
        const char* file;
        QByteArray bytes;
    } originals[] = {{"C:\\F\\pe.exe", goodPe()},
                     {"C:\\F\\pe64.dll", buildPe(sampleIcons(), sampleGroups(), true).bytes},
                     {"C:\\F\\ne.exe", buildNe(sampleIcons(), sampleGroups())},
                     {"C:\\F\\icons.ico", icoFile(sampleIcons())}};
    // A fixed seed makes the same changes happen in every run.
    std::mt19937 random(20240611);
    for (const auto& original : originals) {
        for (int round = 0; round < 150; ++round) {
            QByteArray bytes = original.bytes;
            // Between 1 and 8 bytes change per round.
            const int changes = 1 + int(random() % 8);
            for (int i = 0; i < changes; ++i) {
                // Mostly the headers and tables at the front, where damage matters most.
                const qsizetype at =
                    qsizetype(random() % (i % 2 ? bytes.size() : std::min<qsizetype>(bytes.size(), 0x300)));
                // One change in three writes 0xff, which turns a byte of a count or offset into
                // its largest value. The others write a random byte.
                bytes[at] = char(random() % 3 == 0 ? 0xff : random());
            }
            // A quarter of rounds also cut the file to a random length below its size, which can
            // be zero.
            if (random() % 4 == 0) bytes.truncate(qsizetype(random() % bytes.size()));
            const QString file = put(original.file, bytes);
            // Names the file and round, so a failure can be traced to its bytes.
            SCOPED_TRACE(std::string(original.file) + " round " + std::to_string(round));
            EXPECT_GE(plat::ExtractIcon(file, -1), 0);
            for (int index = 0; index < 2; ++index) {
                Icon icon(plat::ExtractIcon(file, index));
                // A damaged module or .ico is still an icon-bearing kind, so 1 never comes back.
                EXPECT_NE(icon.h, 1);
                face(icon.h);
            }
        }
    }
    // After all 600 rounds (4 files × 150), no handle may remain live.
    EXPECT_EQ(plat::liveIconCount(), 0);
}

// ---- .ico files and plain files ----------------------------------------------------------------

TEST_F(IconsTest, IcoFileHasOneIconOfAllItsSizes) {
    // Three sizes: a 16-pixel DIB, a 48-pixel PNG and a 32-pixel PNG.
    const QString file = put(
        "C:\\ICONS\\mixed.ico",
        icoFile({{1, 16, dibIcon(16, kRed)}, {2, 48, pngIcon(48, kBlue)}, {3, 32, pngIcon(32, kYellow)}}));
    // An .ico file is one icon, however many images it holds.
    EXPECT_EQ(plat::ExtractIcon(file, -1), 1);
    Icon icon(plat::ExtractIcon(file, 0));
    ASSERT_GT(icon.h, 1);
    // The face comes from the 32-pixel image, yellow, although it is listed last.
    EXPECT_EQ(centre(icon.h), kYellow);
    EXPECT_EQ(plat::iconImages(icon.h).size(), 3u);
    // Index 1 is past the only icon.
    EXPECT_EQ(plat::ExtractIcon(file, 1), 0);
}

TEST_F(IconsTest, IcoWithoutThirtyTwoPixelsScalesTheNearest) {
    const QString file =
        put("C:\\ICONS\\small.ico", icoFile({{1, 16, dibIcon(16, kRed)}, {2, 48, dibIcon(48, kBlue)}}));
    Icon icon(plat::ExtractIcon(file, 0));
    ASSERT_GT(icon.h, 1);
    EXPECT_EQ(centre(icon.h), kBlue); // 48 is nearer to 32 than 16
    // The face is scaled to 32 pixels, not drawn at 48, so the face image stays clear at (33, 33).
    EXPECT_EQ(face(icon.h).pixel(33, 33), 0u);
}

TEST_F(IconsTest, FilesWithoutIconsAndMissingFiles) {
    struct Case {
        const char* file;
        // A null QByteArray() means the case creates no file; the other cases all hold non-null
        // bytes.
        QByteArray bytes; // null: do not create
        int count;
        // 1 for an existing file that carries no icons, 0 for a path that leads to nothing.
        plat::HICON first;
    };
    // Every case counts 0 icons. Only the text file and the bitmap exist, and only they give 1 at
    // index 0. A missing .exe, a missing drive and an empty path give 0.
    const Case cases[] = {
        {"C:\\DOCS\\readme.txt", "hello\r\n", 0, 1},
        {"C:\\DOCS\\picture.bmp", QByteArray("BM").append(QByteArray(60, '\0')), 0, 1},
        {"C:\\DOCS\\gone.exe", QByteArray(), 0, 0},
        {"C:\\DOCS\\gone.txt", QByteArray(), 0, 0},
        {"Q:\\NO\\DRIVE.EXE", QByteArray(), 0, 0},
        {"", QByteArray(), 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // A null array, unlike an empty one, marks a file to leave uncreated.
        if (!c.bytes.isNull()) put(c.file, c.bytes);
        EXPECT_EQ(plat::ExtractIcon(c.file, -1), c.count);
        EXPECT_EQ(plat::ExtractIcon(c.file, 0), c.first);
    }
    EXPECT_EQ(plat::liveIconCount(), 0);
}

// ---- the shell icon library ------------------------------------------------------------------

TEST_F(IconsTest, ShellLibraryServesTheClassicIconsFromTheTheme) {
    // Installed before it is read, so the library exists in the system directory.
    plat::installShellIconLibrary();
    const QString lib = plat::GetSystemDirectory() + "\\shell32.dll";
    const int count = int(plat::ExtractIcon(lib, -1));
    // At least 30 icons, which covers index 29 checked below.
    EXPECT_GE(count, 30);
    const struct {
        int index;
        QRgb colour; // from the test theme
    } themed[] = {{0, kBlue}, {1, kBlue}, {2, kRed}, {3, kYellow}, {29, kCyan}};
    for (const auto& c : themed) {
        SCOPED_TRACE(c.index);
        // Each index maps to a theme icon, whose test colour is listed above.
        Icon icon(plat::ExtractIcon(lib, c.index));
        ASSERT_GT(icon.h, 1);
        EXPECT_EQ(centre(icon.h), c.colour);
    }
    {
        // The test theme has no open folder: the built-in drawing stands in.
        Icon open(plat::ExtractIcon(lib, 4));
        // Index 4 still gives a handle, although the theme lacks that icon.
        ASSERT_GT(open.h, 1);
        const QImage img = face(open.h);
        int opaque = 0;
        // Counts fully opaque pixels in the 32 × 32 face. More than 100 of 1024 means a real
        // drawing, not a blank.
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                opaque += qAlpha(img.pixel(x, y)) == 255;
        EXPECT_GT(opaque, 100);
    }
    {
        // The last index, count - 1, still gives a handle.
        Icon last(plat::ExtractIcon(lib, count - 1));
        EXPECT_GT(last.h, 1);
    }
    // Index count is one past the end and gives 0.
    EXPECT_EQ(plat::ExtractIcon(lib, count), 0);
    EXPECT_EQ(plat::liveIconCount(), 0);
}

TEST_F(IconsTest, ShellLibraryIsNeverOverwrittenAndIsReadByItsContent) {
    const QString lib = plat::GetSystemDirectory() + "\\shell32.dll";
    // A header line, then one theme icon name per line. The count at -1 equals the number of
    // names, here 2.
    const QByteArray own = "ZELNORI-SHELL-ICONS 1\nfolder\naccessories-text-editor\n";
    put(lib, own);
    // Installing over an existing library must leave its content unchanged.
    plat::installShellIconLibrary();
    EXPECT_EQ(testenv::readFile(env->host(lib)), own);
    EXPECT_EQ(plat::ExtractIcon(lib, -1), 2);
    // Index 1 is the second name, drawn green in the test theme.
    Icon editor(plat::ExtractIcon(lib, 1));
    ASSERT_GT(editor.h, 1);
    EXPECT_EQ(centre(editor.h), kGreen);
    // A copy under another name is still the library.
    const QString copy = put("C:\\ICONS\\MYICONS.ZNI", own);
    Icon folder(plat::ExtractIcon(copy, 0));
    ASSERT_GT(folder.h, 1);
    // Index 0 is folder, yellow in the test theme.
    EXPECT_EQ(centre(folder.h), kYellow);
}

// ---- Linux programs and desktop entries -------------------------------------------------------

class LinuxIcons : public IconsTest {
  protected:
    // A shell script with read, write and execute for its owner only, so it counts as a program
    // that runs.
    QString program(const QString& name) {
        const QString path = bin_.path() + "/" + name;
        testenv::writeFile(path, "#!/bin/sh\nexit 0\n");
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }
    // Writes the entry under the test XDG data folder. " %f" follows the command, as in ordinary
    // entries, so the file-argument field code must be ignored when matching.
    void desktopEntry(const QString& id, const QString& exec, const QString& icon) {
        testenv::writeFile(
            testenv::xdgRoot() + "/data/applications/" + id + ".desktop",
            ("[Desktop Entry]\nType=Application\nName=" + id + "\nExec=" + exec + " %f\nIcon=" + icon + "\n")
                .toUtf8());
    }
    // Holds the test's programs and loose files, and is deleted with the fixture.
    QTemporaryDir bin_;
};

TEST_F(LinuxIcons, ProgramWithDesktopEntryShowsItsThemeIcon) {
    const QString prog = program("zelicontest-editor");
    // The command names the program by its quoted absolute path.
    desktopEntry("zelicontest-editor", "\"" + prog + "\"", "accessories-text-editor");
    // ExtractIcon takes Windows paths, so the host path is mapped first.
    const QString win = plat::windowsPath(prog);
    // A program has a single icon, so index 1 gives 0.
    EXPECT_EQ(plat::ExtractIcon(win, -1), 1);
    Icon icon(plat::ExtractIcon(win, 0));
    ASSERT_GT(icon.h, 1);
    EXPECT_EQ(centre(icon.h), kGreen);
    EXPECT_EQ(plat::ExtractIcon(win, 1), 0);
}

TEST_F(LinuxIcons, ProgramFoundThroughPathAndEnv) {
    const QString prog = program("zelicontest-viaenv");
    // bin_ goes at the front of PATH, so the bare name in the entry resolves to prog.
    const testenv::ScopedEnv path("PATH", QFile::encodeName(bin_.path()) + ":" + qgetenv("PATH"));
    // The command starts with env and an assignment; the match must see past both to the program.
    desktopEntry("zelicontest-viaenv", "env LANG=C zelicontest-viaenv", "folder");
    Icon icon(plat::ExtractIcon(plat::windowsPath(prog), 0));
    ASSERT_GT(icon.h, 1);
    EXPECT_EQ(centre(icon.h), kYellow);
}

TEST_F(LinuxIcons, ProgramWithoutDesktopEntryShowsTheGenericProgram) {
    const QString prog = program("zelicontest-lonely");
    // No entry names this program, so it gets the generic program icon, red.
    Icon icon(plat::ExtractIcon(plat::windowsPath(prog), 0));
    ASSERT_GT(icon.h, 1);
    EXPECT_EQ(centre(icon.h), kRed);
}

TEST_F(LinuxIcons, DesktopFileShowsItsOwnIcon) {
    const QString withIcon = bin_.path() + "/launch.desktop";
    testenv::writeFile(withIcon,
                       "[Desktop Entry]\nType=Application\nName=x\nExec=true\nIcon=emblem-symbolic-link\n");
    const QString without = bin_.path() + "/bare.desktop";
    testenv::writeFile(without, "[Desktop Entry]\nType=Application\nName=x\nExec=true\n");
    // A desktop file has one icon when it names one and none otherwise; without Icon= it gives 0,
    // not 1.
    EXPECT_EQ(plat::ExtractIcon(plat::windowsPath(withIcon), -1), 1);
    Icon icon(plat::ExtractIcon(plat::windowsPath(withIcon), 0));
    ASSERT_GT(icon.h, 1);
    EXPECT_EQ(centre(icon.h), kCyan);
    EXPECT_EQ(plat::ExtractIcon(plat::windowsPath(without), -1), 0);
    EXPECT_EQ(plat::ExtractIcon(plat::windowsPath(without), 0), 0);
}

TEST_F(LinuxIcons, DesktopIconByAbsolutePath) {
    const QString png = bin_.path() + "/own.png";
    // The entry names this magenta PNG by absolute path, not by a theme name.
    testenv::writeFile(png, pngIcon(32, kMagenta));
    const QString entry = bin_.path() + "/own.desktop";
    testenv::writeFile(entry,
                       ("[Desktop Entry]\nType=Application\nName=x\nExec=true\nIcon=" + png + "\n").toUtf8());
    Icon icon(plat::ExtractIcon(plat::windowsPath(entry), 0));
    ASSERT_GT(icon.h, 1);
    EXPECT_EQ(centre(icon.h), kMagenta);
}

// An entry naming something that is no file as its icon gets the drawn program icon at once:
// a named pipe is never opened (it would block the panel), a folder never read.
TEST_F(LinuxIcons, DesktopIconNamingAPipeOrAFolderIsNotRead) {
    const QString pipe = bin_.path() + "/icon.png";
    // Creates a named pipe with a picture's name.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString folder = bin_.path() + "/folder.png";
    // A directory, likewise with a picture's name.
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const QString& target : {pipe, folder}) {
        SCOPED_TRACE(target.toStdString());
        // The same entry is rewritten on each pass to name the current target.
        const QString entry = bin_.path() + "/odd.desktop";
        testenv::writeFile(
            entry, ("[Desktop Entry]\nType=Application\nName=x\nExec=true\nIcon=" + target + "\n").toUtf8());
        Icon icon(plat::ExtractIcon(plat::windowsPath(entry), 0));
        // Any handle passes: the test is that the call returns without reading the target.
        EXPECT_GT(icon.h, 1);
    }
}

TEST_F(LinuxIcons, OnlyAFileThatRunsIsAProgram) {
    // Owner read, write and execute.
    const auto exec = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    const struct {
        const char* what;
        const char* name;
        QByteArray bytes;
        bool executable;
        plat::HICON first; // 2: a program's icon
    } cases[] = {
        {"stand-in of a Windows tool", "calc.exe", "#!/bin/sh\nexec true\n", true, 2},
        {"Linux program", "zelicontest-elf",
         QByteArray("\x7f"
                    "ELF\x02\x01\x01",
                    7) +
             QByteArray(64, '\0'),
         true, 2},
        {"document on a mount that marks every file", "memo.txt", "hello\n", true, 1},
        {"script without the execute bit", "run.sh", "#!/bin/sh\n", false, 1},
        {"damaged Windows program", "tool.exe", "not a program", true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = bin_.path() + "/" + c.name;
        testenv::writeFile(path, c.bytes);
        // The execute bit is set or cleared per case; a non-executable script is not a program.
        QFile::setPermissions(path, c.executable ? exec : QFile::ReadOwner | QFile::WriteOwner);
        Icon icon(plat::ExtractIcon(plat::windowsPath(path), 0));
        // A document with the execute bit still gives 1. An unreadable .exe gives 0, because that
        // name marks a module kind.
        if (c.first == 2) {
            ASSERT_GT(icon.h, 1);
            EXPECT_EQ(centre(icon.h), kRed); // the generic program
        } else {
            EXPECT_EQ(icon.h, c.first);
        }
    }
}

// A face drawn from a file may be kept while the file's stamp stays: the stamp follows the file
// and, for a program, the desktop entries that name its icon.
TEST_F(LinuxIcons, StampsChangeWithTheFileAndWithAProgramsDesktopEntries) {
    // The program and the .ico are stamped before anything changes.
    const QString prog = plat::windowsPath(program("zelicontest-stamped"));
    const QString doc = put("C:\\DOCS\\stamped.ico", icoFile({{1, 32, dibIcon(32, kRed)}}));
    const plat::IconSourceStamp progBefore = plat::iconSourceStamp(prog),
                                docBefore = plat::iconSourceStamp(doc);
    // Stamping again while nothing changes gives an equal stamp.
    EXPECT_EQ(plat::iconSourceStamp(prog), progBefore);
    // Case does not matter in the Windows path: the same file, the same stamp.
    EXPECT_EQ(plat::iconSourceStamp("c:\\docs\\STAMPED.ICO"), docBefore);
    // An existing file has a non-negative size; a missing file has size -1.
    EXPECT_GE(docBefore.size, 0);
    EXPECT_EQ(plat::iconSourceStamp("C:\\DOCS\\gone.ico").size, -1);

    // An entry now names the program by host path and gives it the folder icon.
    desktopEntry("zelicontest-stamped", "\"" + plat::hostPath(prog) + "\"", "folder");
    // The folder's time, as a later change would leave it (its clock may not have moved yet).
    const QString apps = testenv::xdgRoot() + "/data/applications";
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(apps).constData(), &st), 0);
    // Access and modification times are both moved 7 seconds past the folder's current
    // modification time.
    const struct timespec later[2] = {{st.st_mtim.tv_sec + 7, 0}, {st.st_mtim.tv_sec + 7, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(apps).constData(), later, 0), 0);
    // The program's stamp follows the applications folder, so the new entry changes it.
    EXPECT_NE(plat::iconSourceStamp(prog), progBefore);
    {
        Icon icon(plat::ExtractIcon(prog, 0));
        // The face now comes from the entry: folder, yellow.
        EXPECT_EQ(centre(icon.h), kYellow);
    }
    // Documents do not depend on desktop entries.
    EXPECT_EQ(plat::iconSourceStamp(doc), docBefore);
    // Different content with two images, so the size differs and the stamp must change.
    put(doc, icoFile({{1, 32, dibIcon(32, kBlue)}, {2, 16, dibIcon(16, kBlue)}}));
    EXPECT_NE(plat::iconSourceStamp(doc), docBefore);
}

// Within one page load the buttons that show one icon file share one look at it, in whatever
// case its path is written; the next load looks again, and sees the file as it stands then. A
// link is stamped as its target, a link whose target is gone as the link.
TEST_F(LinuxIcons, OnePageLoadLooksAtEachIconFileOnce) {
    const QString doc = put("C:\\DOCS\\shared.ico", icoFile({{1, 32, dibIcon(32, kRed)}}));
    plat::IconSourceStamp first;
    {
        // While this scope lives, each file is looked at once; later stamps reuse that look.
        const plat::LookupScope load;
        first = plat::iconSourceStamp(doc);
        put(doc, icoFile({{1, 32, dibIcon(32, kBlue)}, {2, 16, dibIcon(16, kBlue)}}));
        // The file changed inside the scope, but the stamp is the one from the first look.
        EXPECT_EQ(plat::iconSourceStamp(doc), first) << "looked at again within the load";
    }
    {
        // A new scope looks again and sees the rewritten file.
        const plat::LookupScope load;
        const plat::IconSourceStamp second = plat::iconSourceStamp(doc);
        EXPECT_NE(second, first);
        // The stamp's size is the file's size as it stands now.
        EXPECT_EQ(second.size, QFileInfo(plat::hostPath(doc)).size());
        EXPECT_EQ(plat::iconSourceStamp("c:\\docs\\SHARED.ICO"), second);
    }

    const QString host = plat::hostPath(doc);
    // One link to the .ico, and one to a target that does not exist.
    ASSERT_TRUE(QFile::link(host, host + ".link"));
    ASSERT_TRUE(QFile::link(host + ".gone", host + ".broken"));
    struct stat target {
    }, link{};
    // stat follows the link to the target's inode; lstat reads the broken link's own inode.
    ASSERT_EQ(::stat(QFile::encodeName(host).constData(), &target), 0);
    ASSERT_EQ(::lstat(QFile::encodeName(host + ".broken").constData(), &link), 0);
    // A fresh scope, so the links are looked at now and not taken from earlier stamps.
    const plat::LookupScope load;
    EXPECT_EQ(plat::iconSourceStamp(doc + ".link").inode, quint64(target.st_ino));
    EXPECT_EQ(plat::iconSourceStamp(doc + ".broken").inode, quint64(link.st_ino));
}

TEST_F(LinuxIcons, WrapperSharedByApplicationsHasNoIconOfItsOwn) {
    const QString wrapper = program("zelicontest-wrapper");
    // Two applications launch through the same wrapper with different arguments and different
    // icons.
    desktopEntry("zelicontest-wrapped-a", "\"" + wrapper + "\" run org.a", "accessories-text-editor");
    desktopEntry("zelicontest-wrapped-b", "\"" + wrapper + "\" run org.b", "folder");
    Icon icon(plat::ExtractIcon(plat::windowsPath(wrapper), 0));
    ASSERT_GT(icon.h, 1);
    EXPECT_EQ(centre(icon.h), kRed); // neither application's icon: the generic program
}

// ---- faces made from the images they need ------------------------------------------------------

// A PNG whose header is whole but whose pixel data does not inflate.
QByteArray brokenPng(int side, QRgb color) {
    // The returned PNG's header stays whole, so only decoding its pixels fails.
    QByteArray png = pngIcon(side, color);
    // indexOf gives the chunk type's position; + 4 moves to the chunk's data.
    const qsizetype data = png.indexOf("IDAT") + 4;
    // Data bytes 2 to 11 become 0xff, leaving the 2-byte zlib header in place. The size check
    // keeps a short PNG in bounds.
    for (qsizetype i = data + 2; i < data + 12 && i < png.size(); ++i)
        png[i] = char(0xff);
    return png;
}

// An .ico file whose directory gives some entries other colour depths.
QByteArray icoWithDepths(const std::vector<Image>& images, const std::vector<std::pair<int, int>>& depths) {
    // Entry n of the directory starts at 6 + 16n, and its depth field is 6 bytes further. Entry 1
    // gives offset 28.
    QByteArray ico = icoFile(images);
    for (const auto& [entry, bits] : depths)
        put16(ico, 6 + 16 * entry + 6, quint32(bits));
    return ico;
}

// A PNG of one colour throughout.
QByteArray picture(int width, int height, QRgb color) {
    QImage img(width, height, QImage::Format_ARGB32);
    // OR-ing in 0xff000000 makes every pixel fully opaque.
    img.fill(color | 0xff000000u);
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    // Encoded as PNG into memory, so the bytes can go straight into an .ico.
    img.save(&buf, "PNG");
    return out;
}

// A 32-pixel face claimed 8-bit, a tall image of the same area, and the face again at 32 bits.
std::vector<Image> tallEntryOfTheFaceArea() {
    // 16 × 64 = 1024 = 32 × 32, so the tall image has the face's area. The first face claims 8
    // bits and the last keeps its own depth.
    return {
        {1, 32, dibIcon(32, kGreen), 0, 8}, {2, 16, picture(16, 64, kBlue), 64}, {3, 32, dibIcon(32, kRed)}};
}
// A wide and a narrow line of one area, the wide one twice (of equal depths the later wins).
std::vector<Image> shapesOfOneArea() {
    // 16 × 1 and 1 × 16 share an area of 16. The first and third are the same shape, red then
    // blue.
    return {{1, 16, picture(16, 1, kRed), 1},
            {2, 1, picture(1, 16, kCyan), 16},
            {3, 16, picture(16, 1, kBlue), 1}};
}
// Three images as wide as the face, the square one between the others.
std::vector<Image> equalWidths() {
    // Widths are all 32, and areas are 256, 1024 and 512, listed in that order.
    return {
        {1, 32, picture(32, 8, kCyan), 8}, {2, 32, dibIcon(32, kGreen)}, {3, 32, picture(32, 16, kBlue), 16}};
}

// An icon group keeps one image per size, the deepest, ordered by area and then by width, so
// that images of one size meet whatever other shapes share their area.
TEST(IconGroupImages, OnePerSizeDeepestSmallestFirst) {
    struct Shown {
        QSize size;
        QRgb centre;
    };
    // Each case pairs directory entries with the images decodeGroup should give, in order.
    const struct {
        const char* name;
        std::vector<Image> entries;
        std::vector<Shown> images;
    } cases[] = {
        {"TallEntryOfTheFaceArea", tallEntryOfTheFaceArea(), {{{16, 64}, kBlue}, {{32, 32}, kRed}}},
        {"DeeperFirstTallBetween",
         {{1, 32, dibIcon(32, kGreen)},
          {2, 16, picture(16, 64, kBlue), 64},
          {3, 32, dibIcon(32, kRed), 0, 8}},
         {{{16, 64}, kBlue}, {{32, 32}, kGreen}}},
        {"ShapesOfOneArea", shapesOfOneArea(), {{{1, 16}, kCyan}, {{16, 1}, kBlue}}},
        {"ShapesOfOneAreaNarrowTwice",
         {{1, 1, picture(1, 16, kCyan), 16},
          {2, 16, picture(16, 1, kRed), 1},
          {3, 1, picture(1, 16, kYellow), 16}},
         {{{1, 16}, kYellow}, {{16, 1}, kRed}}},
        {"EqualWidths", equalWidths(), {{{32, 8}, kCyan}, {{32, 16}, kBlue}, {{32, 32}, kGreen}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray ico = icoFile(c.entries);
        // readIco reads the directory from a pointer and length into the raw bytes. The group
        // keeps every entry, duplicates included.
        const plat::iconres::IconGroup group = plat::iconres::readIco(
            {reinterpret_cast<const std::uint8_t*>(ico.constData()), std::size_t(ico.size())});
        ASSERT_EQ(group.size(), c.entries.size());
        // decodeGroup keeps one image per size and sorts the survivors.
        const std::vector<QImage> images = plat::iconres::decodeGroup(group);
        ASSERT_EQ(images.size(), c.images.size());
        for (std::size_t i = 0; i < images.size(); ++i) {
            EXPECT_EQ(images[i].size(), c.images[i].size) << "image " << i;
            // The centre pixel shows which entry survived for each size.
            EXPECT_EQ(images[i].pixel(images[i].width() / 2, images[i].height() / 2), c.images[i].centre)
                << "image " << i;
        }
    }
}

// What a handle's face looks like: the face drawn on a clear square of its size.
QImage handleFace(plat::HICON h) {
    // Only 32 × 32, the face's own size, so a face outside the square would not be compared.
    QImage img(32, 32, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    plat::DrawIcon(p, 0, 0, h);
    p.end();
    return img;
}

struct SourceCase {
    const char* name;
    // Writes the source; gives its Windows path and the icon's index. Files it writes besides
    // go to the folder given.
    std::function<std::pair<QString, int>(const testenv::Env&, const QString& folder)> make;
    // 0 means the source should give no icon at all.
    QRgb centre; // of the face; 0 for no icon
};

class HandleImages : public IconsTest, public ::testing::WithParamInterface<SourceCase> {
  protected:
    // A fresh folder for each case's extra files.
    QTemporaryDir folder_;
};

// A handle decodes only what its face needs and the rest when asked; face and images come out
// as when every image is decoded at once, also once the file it came from has changed.
TEST_P(HandleImages, MatchEveryImageDecodedAtOnce) {
    const SourceCase& c = GetParam();
    // Installed for every case, since the shellIcon sources read the library.
    plat::installShellIconLibrary();
    const auto [file, index] = c.make(*env, folder_.path());
    // Everything is decoded at once here; this is the reference the handle is compared with.
    const plat::FullIcon full = plat::extractIconFully(file, index);
    Icon icon(plat::ExtractIcon(file, index));
    // With no icon expected, both ways must agree there is nothing.
    if (c.centre == 0) {
        EXPECT_EQ(icon.h, 0);
        EXPECT_TRUE(full.images.empty());
        return;
    }
    ASSERT_GT(icon.h, 1);
    ASSERT_FALSE(full.images.empty());
    EXPECT_EQ(full.face.pixel(16, 16), c.centre);
    // The face drawn from the handle matches the reference face pixel for pixel.
    EXPECT_EQ(handleFace(icon.h), full.face);

    // The images are made from what the handle kept, not from the files.
    QDirIterator written(folder_.path(), QDir::Files);
    QStringList files{env->host(file)};
    while (written.hasNext())
        files << written.next();
    for (const QString& f : files)
        QFile::resize(f, 3);
    // The images decoded on request must equal the reference, in count and order.
    const std::vector<QImage> images = plat::iconImages(icon.h);
    ASSERT_EQ(images.size(), full.images.size());
    for (std::size_t i = 0; i < images.size(); ++i)
        EXPECT_EQ(images[i], full.images[i]) << "image " << i;
}

using Bytes = std::function<QByteArray()>;
using Make = std::function<std::pair<QString, int>(const testenv::Env&, const QString& folder)>;

// An .ico file, its only icon.
Make ico(Bytes bytes) {
    // Writes the .ico to a fixed path and asks for index 0, its only icon.
    return [bytes](const testenv::Env& env, const QString&) {
        testenv::writeFile(env.host("C:\\ICONS\\case.ico"), bytes());
        return std::pair<QString, int>("C:\\ICONS\\case.ico", 0);
    };
}
// A module, the icon group at an index.
Make module(Bytes bytes, int index) {
    // Writes the module to a fixed path and asks for the given group index.
    return [bytes, index](const testenv::Env& env, const QString&) {
        testenv::writeFile(env.host("C:\\APPS\\CASE.EXE"), bytes());
        return std::pair<QString, int>("C:\\APPS\\CASE.EXE", index);
    };
}
// A desktop entry naming its icon; a picture it names by path is written beside it.
Make desktop(QString icon, Bytes picture = {}) {
    return [icon, picture](const testenv::Env&, const QString& folder) {
        // A bare name is a theme icon name. With a picture, the entry instead names the written
        // file by absolute path.
        QString name = icon;
        if (picture) {
            name = folder + "/" + icon;
            testenv::writeFile(name, picture());
        }
        const QString entry = folder + "/case.desktop";
        testenv::writeFile(
            entry, ("[Desktop Entry]\nType=Application\nName=x\nExec=true\nIcon=" + name + "\n").toUtf8());
        // The entry's path is mapped to Windows form, index 0.
        return std::pair<QString, int>(plat::windowsPath(entry), 0);
    };
}
// An icon of the shell icon library.
Make shellIcon(int index) {
    // Writes nothing; it uses the library installed by the test.
    return [index](const testenv::Env&, const QString&) {
        return std::pair<QString, int>(plat::GetSystemDirectory() + "\\shell32.dll", index);
    };
}

// Each source and the colour at its face's centre. The cases cover module kinds, .ico directories
// whose sizes or depths lie, shapes of one area, broken images, theme and drawn icons, and desktop
// pictures.
const SourceCase kSources[] = {
    {"PeThreeSizes", module([] { return buildPe(sampleIcons(), sampleGroups()).bytes; }, 0), kGreen},
    {"PeLonePng", module([] { return buildPe(sampleIcons(), sampleGroups()).bytes; }, 1), kYellow},
    {"Pe64", module([] { return buildPe(sampleIcons(), sampleGroups(), true).bytes; }, 0), kGreen},
    {"LargePeMapped",
     module([] { return buildPe(sampleIcons(), sampleGroups()).bytes + QByteArray(1 << 20, 'z'); }, 0),
     kGreen},
    {"NeModule", module([] { return buildNe(sampleIcons(), sampleGroups()); }, 0), kGreen},
    {"IcoWithoutFaceSide", ico([] {
         // No 32-pixel image, so one of the two is scaled to the face; the 48-pixel blue one is
         // chosen.
         return icoFile({{1, 16, dibIcon(16, kRed)}, {2, 48, dibIcon(48, kBlue)}});
     }),
     kBlue},
    {"Ico256Png", ico([] {
         return icoFile({{1, 256, pngIcon(256, kMagenta)}});
     }),
     kMagenta},
    {"IcoEqualSidesLastWins", ico([] {
         // Two images of equal side and depth; the later one, yellow, wins.
         return icoFile({{1, 32, dibIcon(32, kGreen)}, {2, 32, pngIcon(32, kYellow)}});
     }),
     kYellow},
    {"IcoDeeperWinsOverLater", ico([] {
         // Entry 1 is set to 8 bits, so the deeper green wins although red comes later.
         return icoWithDepths({{1, 32, dibIcon(32, kGreen)}, {2, 32, dibIcon(32, kRed)}}, {{1, 8}});
     }),
     kGreen},
    {"IcoDepthOnlyTheImageTells", ico([] {
         // Entry 0 claims 8 bits and entry 1 claims 0. Red wins, so a claim of 0 sends the choice
         // to the depth read from the image.
         return icoWithDepths({{1, 32, dibIcon(32, kGreen)}, {2, 32, dibIcon(32, kRed)}}, {{0, 8}, {1, 0}});
     }),
     kRed},
    // A directory that lies about a side, for an entry not nearest by its claim and for one that is.
    {"DirectoryClaimsLargerSide", ico([] {
         // The 48 claimed by entry 2 is ignored. Both images are really 32 pixels, so the later
         // blue wins as with equal sides.
         return icoFile({{1, 32, dibIcon(32, kGreen)}, {2, 48, pngIcon(32, kBlue)}});
     }),
     kBlue},
    {"DirectoryClaimsFaceSide", ico([] {
         // Entry 2 claims 32 but holds a 48-pixel PNG; blue is still chosen over the 16-pixel red.
         return icoFile({{1, 16, dibIcon(16, kRed)}, {2, 32, pngIcon(48, kBlue)}});
     }),
     kBlue},
    {"DirectoryClaimsOtherDibSide", ico([] {
         // Entry 1 claims 32 but holds a 16-pixel DIB. No true 32-pixel image remains, and the
         // 48-pixel blue is chosen.
         return icoFile(
             {{1, 32, dibIcon(16, kRed)}, {2, 48, dibIcon(48, kBlue)}, {3, 16, dibIcon(16, kGreen)}});
     }),
     kBlue},
    {"DirectoryClaims256ForDib", ico([] {
         // Claiming 256 for a 32-pixel DIB does not hide its real side; green fills the face.
         return icoFile({{1, 256, dibIcon(32, kGreen)}, {2, 48, dibIcon(48, kBlue)}});
     }),
     kGreen},
    // Shapes of one area: the deepest of each size wins, whatever stands between them.
    {"TallEntryOfTheFaceArea", ico([] { return icoFile(tallEntryOfTheFaceArea()); }), kRed},
    {"ShapesOfOneArea", ico([] { return icoFile(shapesOfOneArea()); }), kBlue},
    {"EqualWidthsTallestWins", ico([] { return icoFile(equalWidths()); }), kGreen},
    {"EqualDistanceWiderWins", ico([] {
         // The 48 × 12 picture beats the 16-pixel square, so the wider image wins.
         return icoFile({{1, 16, dibIcon(16, kRed)}, {2, 48, picture(48, 12, kCyan), 12}});
     }),
     kCyan},
    {"BrokenPngAtFaceSide", ico([] {
         // The PNG would win as the later 32-pixel image, but it fails to decode, so the green DIB
         // is used.
         return icoFile(
             {{1, 16, dibIcon(16, kRed)}, {2, 32, dibIcon(32, kGreen)}, {3, 32, brokenPng(32, kBlue)}});
     }),
     kGreen},
    {"BrokenPngNearestOfAll", ico([] {
         // The only 32-pixel image fails to decode, so the choice falls back to the 16-pixel red.
         return icoFile({{1, 16, dibIcon(16, kRed)}, {2, 32, brokenPng(32, kBlue)}});
     }),
     kRed},
    {"ImplausibleDibSkipped", ico([] {
         // Offset 14 of the info header is the bit depth. 7 is no depth a DIB can have, so the
         // 32-pixel image is skipped and red is used.
         QByteArray dib = dibIcon(32, kGreen);
         put16(dib, 14, 7); // bits per pixel
         return icoFile({{1, 16, dibIcon(16, kRed)}, {2, 32, dib}});
     }),
     kRed},
    {"NothingDecodes", ico([] {
         // The only image fails, so there is no icon and no images.
         return icoFile({{1, 32, brokenPng(32, kBlue)}});
     }),
     0},
    {"ThemeIcon", shellIcon(0), kBlue},
    {"DrawnFallback", shellIcon(4), qRgb(224, 192, 64)},
    {"ProgramIcon", desktop("application-x-executable"), kRed},
    {"UnknownNameDrawn", desktop("zelicontest-no-such-icon"), qRgb(255, 255, 255)},
    {"PictureFile", desktop("own.png", [] { return pngIcon(48, kMagenta); }), kMagenta},
    {"WidePictureCentred", desktop("wide.png", [] { return picture(40, 20, kCyan); }), kCyan},
    {"HugePictureScaled", desktop("huge.png", [] { return picture(1500, 1500, kYellow); }), kYellow},
    {"IconFileByPath",
     desktop("own.ico",
             [] {
                 // The entry names an .ico file by path, and its 48-pixel blue image becomes the
                 // face.
                 return icoFile({{1, 16, dibIcon(16, kRed)}, {2, 48, pngIcon(48, kBlue)}});
             }),
     kBlue},
};

// The source name becomes the test name suffix.
INSTANTIATE_TEST_SUITE_P(Sources, HandleImages, ::testing::ValuesIn(kSources),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- drawing and releasing ---------------------------------------------------------------------

TEST_F(IconsTest, DrawIconKeepsTheFaceAroundTransparent) {
    // One 32-pixel green DIB whose outer pixels are transparent.
    const QString file = put("C:\\ICONS\\one.ico", icoFile({{1, 32, dibIcon(32, kGreen)}}));
    Icon icon(plat::ExtractIcon(file, 0));
    ASSERT_GT(icon.h, 1);
    const QImage at0 = face(icon.h);
    EXPECT_EQ(at0.pixel(16, 16), kGreen);
    // The icon's own transparent border and the face beyond 32 pixels stay clear.
    for (const QPoint p :
         {QPoint(0, 0), QPoint(1, 16), QPoint(30, 30), QPoint(33, 33), QPoint(35, 0), QPoint(0, 35)})
        EXPECT_EQ(qAlpha(at0.pixel(p)), 0) << p.x() << "," << p.y();
    // Drawn at an offset, the icon moves with it.
    const QImage at3 = face(icon.h, 3, 2);
    // (4, 3) is icon pixel (1, 1), still clear.
    EXPECT_EQ(qAlpha(at3.pixel(4, 3)), 0);
    // (5, 4) is icon pixel (2, 2), the first green one.
    EXPECT_EQ(at3.pixel(5, 4), kGreen);
    // (32, 31) is icon pixel (29, 29), still green.
    EXPECT_EQ(at3.pixel(32, 31), kGreen);
    // (33, 32) is icon pixel (30, 30), clear again.
    EXPECT_EQ(qAlpha(at3.pixel(33, 32)), 0);
}

TEST_F(IconsTest, DestroyIconReleasesTheHandle) {
    const QString file = put("C:\\ICONS\\one.ico", icoFile({{1, 32, dibIcon(32, kGreen)}}));
    // The count is taken first, so the checks do not depend on handles made earlier.
    const int before = plat::liveIconCount();
    const plat::HICON a = plat::ExtractIcon(file, 0);
    const plat::HICON b = plat::ExtractIcon(file, 0);
    ASSERT_GT(a, 1);
    ASSERT_GT(b, 1);
    // Each call makes its own handle, even for the same file and index.
    EXPECT_NE(a, b);
    EXPECT_EQ(plat::liveIconCount(), before + 2);
    plat::DestroyIcon(a);
    EXPECT_EQ(plat::liveIconCount(), before + 1);
    // A released handle has no images.
    EXPECT_TRUE(plat::iconImages(a).empty());
    EXPECT_EQ(qAlpha(face(a).pixel(16, 16)), 0); // a released handle draws nothing
    plat::DestroyIcon(a);                        // twice is harmless
    // 0 and 1 are not handles, so destroying them changes nothing.
    plat::DestroyIcon(0);
    plat::DestroyIcon(1);
    // Neither the second release of a nor the calls on 0 and 1 changed the count.
    EXPECT_EQ(plat::liveIconCount(), before + 1);
    plat::DestroyIcon(b);
    // Releasing b brings the count back to where it started.
    EXPECT_EQ(plat::liveIconCount(), before);
}

} // namespace
