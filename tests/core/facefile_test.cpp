// The file of faces kept across starts: what is written reads back the same, equal faces are
// stored once, and a file that is anything but whole is refused or yields no picture, never a
// wrong one.
#include "core/facefile.h"
#include <QImage>
#include <QRandomGenerator>
#include <QtEndian>
#include <cstring>
#include <gtest/gtest.h>

namespace {

using core::FaceFile;
using core::FaceKey;
using core::KeptFace;

QImage solid(QRgb colour, int side = 36) {
    QImage img(side, side, QImage::Format_ARGB32_Premultiplied);
    img.fill(colour);
    return img;
}

FaceKey keyOf(const QString& host, int index, std::uint32_t density = 100) {
    FaceKey k;
    k.host = host;
    k.device = 2049;
    k.inode = 77 + std::uint64_t(index);
    k.size = 766;
    k.modified = 1700000000123456789;
    k.context = 0xfeedface12345678ull;
    k.index = index;
    k.density = density;
    return k;
}

// Opens bytes as the cache reads its mapped file.
bool openBytes(FaceFile& file, const QByteArray& bytes) {
    return file.open(
        std::uint64_t(bytes.size()), [bytes](std::uint64_t offset, std::uint64_t length, void* out) {
            if (offset > std::uint64_t(bytes.size()) || length > std::uint64_t(bytes.size()) - offset)
                return false;
            std::memcpy(out, bytes.constData() + offset, std::size_t(length));
            return true;
        });
}

std::vector<KeptFace> sampleFaces() {
    QImage dense = solid(qRgb(0, 160, 0), 72);
    return {
        {keyOf(QStringLiteral("/home/u/アイコン/a.ico"), 0), solid(qRgb(0, 0, 255))},
        {keyOf(QStringLiteral("/home/u/b.exe"), 3), solid(qRgb(220, 0, 0))},
        {keyOf(QStringLiteral("/home/u/c.exe"), 0), solid(qRgb(0, 0, 255))}, // same face as a.ico
        {keyOf(QStringLiteral("/home/u/a.ico"), 0, 200), dense},
        {keyOf(QStringLiteral("/home/u/a.ico"), -1), solid(qRgba(0, 0, 0, 0))},
    };
}

TEST(FaceFileTest, WrittenFacesReadBackWithTheirKeysAndEqualFacesAreStoredOnce) {
    const std::vector<KeptFace> faces = sampleFaces();
    const QByteArray bytes = core::writeFaceFile(faces, 1 << 20);
    FaceFile file;
    ASSERT_TRUE(openBytes(file, bytes));
    ASSERT_EQ(file.count(), int(faces.size()));
    for (const KeptFace& f : faces) {
        SCOPED_TRACE(f.key.host.toStdString());
        const int at = file.find(f.key.host, f.key.index, f.key.density);
        ASSERT_GE(at, 0);
        EXPECT_EQ(file.key(at), f.key);
        EXPECT_EQ(file.picture(file.pictureOf(at)), f.face);
    }
    EXPECT_EQ(file.pictureOf(file.find(QStringLiteral("/home/u/アイコン/a.ico"), 0, 100)),
              file.pictureOf(file.find(QStringLiteral("/home/u/c.exe"), 0, 100)));
    // Four different pictures of 36 x 36 and one of 72 x 72, each once.
    EXPECT_LT(bytes.size(), 3 * 36 * 36 * 4 + 72 * 72 * 4 + 2048);
    // Nothing is found under another path, index or density.
    EXPECT_EQ(file.find(QStringLiteral("/home/u/b.exe"), 0, 100), -1);
    EXPECT_EQ(file.find(QStringLiteral("/home/u/b.exe"), 3, 125), -1);
    EXPECT_EQ(file.find(QStringLiteral("/home/u/B.exe"), 3, 100), -1);
}

TEST(FaceFileTest, TheFacesThatDoNotFitTheLimitAreLeftOutFromTheLast) {
    const std::vector<KeptFace> faces = sampleFaces();
    const QByteArray bytes = core::writeFaceFile(faces, 2 * 36 * 36 * 4 + 600);
    FaceFile file;
    ASSERT_TRUE(openBytes(file, bytes));
    EXPECT_LE(bytes.size(), 2 * 36 * 36 * 4 + 600);
    EXPECT_GE(file.find(QStringLiteral("/home/u/アイコン/a.ico"), 0, 100), 0);
    EXPECT_GE(file.find(QStringLiteral("/home/u/b.exe"), 3, 100), 0);
    EXPECT_EQ(file.find(QStringLiteral("/home/u/a.ico"), 0, 200), -1);
}

// A path, icon index and density named twice: the writer keeps the first face given for it, and
// the reader refuses a file that names one twice (which of the two is meant cannot be told).
TEST(FaceFileTest, AKeyIsWrittenOnceAndAFileNamingOneTwiceIsRefused) {
    const FaceKey first = keyOf(QStringLiteral("/home/u/a.exe"), 1);
    FaceKey again = first;
    again.inode = 999; // the file as it stood later
    const std::vector<KeptFace> faces = {{first, solid(qRgb(0, 0, 255))},
                                         {keyOf(QStringLiteral("/home/u/b.exe"), 1), solid(qRgb(0, 255, 0))},
                                         {again, solid(qRgb(255, 0, 0))}};
    const QByteArray written = core::writeFaceFile(faces, 1 << 20);
    FaceFile file;
    ASSERT_TRUE(openBytes(file, written));
    ASSERT_EQ(file.count(), 2);
    const int at = file.find(first.host, first.index, first.density);
    ASSERT_GE(at, 0);
    EXPECT_EQ(file.key(at), first);
    EXPECT_EQ(file.picture(file.pictureOf(at)), faces[0].face);

    // The same file with b.exe renamed a.exe, its table's check made right again.
    const QByteArray two =
        core::writeFaceFile({{first, solid(qRgb(0, 0, 255))},
                             {keyOf(QStringLiteral("/home/u/b.exe"), 1), solid(qRgb(255, 0, 0))}},
                            1 << 20);
    QByteArray twice = two;
    const std::uint64_t tableSize = qFromLittleEndian<quint64>(twice.constData() + 32);
    const qsizetype names = twice.indexOf("/home/u/b.exe");
    ASSERT_GT(names, 0);
    twice[names + 8] = 'a';
    qToLittleEndian<quint64>(core::faceCheck(twice.constData() + 48, std::size_t(tableSize - 48)),
                             twice.data() + 40);
    FaceFile refused;
    EXPECT_FALSE(openBytes(refused, twice));
    EXPECT_EQ(refused.count(), 0);
    EXPECT_EQ(refused.find(first.host, first.index, first.density), -1);
    // With a density of its own the second entry is another key: the file is whole.
    twice = two;
    twice[names + 8] = 'a';
    const qsizetype secondDensity = 48 + 64 + 52;
    qToLittleEndian<quint32>(200, twice.data() + secondDensity);
    qToLittleEndian<quint64>(core::faceCheck(twice.constData() + 48, std::size_t(tableSize - 48)),
                             twice.data() + 40);
    FaceFile whole;
    ASSERT_TRUE(openBytes(whole, twice));
    EXPECT_EQ(whole.find(first.host, first.index, 200), 1);
    EXPECT_EQ(whole.find(first.host, first.index, 100), 0);
}

// Every way a file can be damaged: refused whole, or (where only pixels are hit) the picture is
// not given out.
TEST(FaceFileTest, ADamagedFileIsRefusedOrGivesNoPicture) {
    const QByteArray good = core::writeFaceFile(sampleFaces(), 1 << 20);
    const auto at = [&](int offset, QByteArray bytes, std::uint64_t value, int width) {
        for (int i = 0; i < width; ++i)
            bytes[offset + i] = char((value >> (8 * i)) & 0xff);
        return bytes;
    };
    // Header: magic 0, version 8, entries 12, pictures 16, zero 20, file size 24, table size 32,
    // table check 40; the first entry at 48 (its name offset at 48 + 40, length at 48 + 44).
    const std::uint32_t entries = 5;
    const int pictures = 48 + 64 * entries;
    QByteArray random(good.size(), Qt::Uninitialized);
    QRandomGenerator rng(42);
    for (char& c : random)
        c = char(rng.bounded(256));
    const struct {
        const char* what;
        QByteArray bytes;
    } refused[] = {
        {"empty", QByteArray()},
        {"header only, cut", good.left(40)},
        {"cut within the table", good.left(200)},
        {"cut within the pixels", good.left(good.size() - 1)},
        {"one byte longer", good + 'x'},
        {"wrong magic", at(0, good, 0x5345434146454c5a ^ 1, 8)},
        {"a later version", at(8, good, 2, 4)},
        {"more entries than the table holds", at(12, good, 100000, 4)},
        {"file size past the end", at(24, good, std::uint64_t(good.size()) + 4096, 8)},
        {"table past the end", at(32, good, std::uint64_t(good.size()) + 1, 8)},
        {"a name past the names", at(48 + 44, good, 1u << 30, 4)},
        {"a picture past the end", at(pictures, good, std::uint64_t(good.size()) - 100, 8)},
        {"a picture of a huge size", at(pictures + 8, good, 1u << 20, 4)},
        {"a table byte changed", at(60, good, 0x55, 1)},
        {"random bytes", random},
        {"random bytes behind the magic", random.replace(0, 8, good.left(8))},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        FaceFile file;
        EXPECT_FALSE(openBytes(file, c.bytes));
        EXPECT_EQ(file.count(), 0);
        EXPECT_EQ(file.find(QStringLiteral("/home/u/b.exe"), 3, 100), -1);
        EXPECT_TRUE(file.picture(0).isNull());
    }
    // Pixels changed behind a whole table: that picture is not given out, the others are.
    QByteArray hit = good;
    hit[hit.size() - 10] = char(hit[hit.size() - 10] ^ 0x40);
    FaceFile file;
    ASSERT_TRUE(openBytes(file, hit));
    int bad = 0;
    for (int i = 0; i < file.count(); ++i)
        bad += file.picture(file.pictureOf(i)).isNull();
    EXPECT_EQ(bad, 1);
    // And a reader that fails (the file cut short under its mapping) gives nothing.
    FaceFile failing;
    ASSERT_TRUE(openBytes(failing, good));
    FaceFile cut;
    bool readable = true;
    ASSERT_TRUE(
        cut.open(std::uint64_t(good.size()), [&](std::uint64_t offset, std::uint64_t length, void* out) {
            if (!readable) return false;
            std::memcpy(out, good.constData() + offset, std::size_t(length));
            return true;
        }));
    readable = false;
    EXPECT_TRUE(cut.picture(0).isNull());
}

} // namespace
