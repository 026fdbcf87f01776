/*
 * Writes and reads the face file: a 48-byte header, a table of 64-byte entries and 24-byte picture
 * records followed by the entries' path bytes, then the pixel rows of each distinct picture.
 * writeFaceFile builds it from faces in the order given, merging equal pixel blocks into one
 * picture and stopping at the byte limit. FaceFile::open checks the header, the table's check and
 * every count, offset and size before taking any entry, and keeps the reader it was given so that
 * picture reads pixels one picture at a time, each against its own check. All numbers are
 * little-endian.
 */
#include "core/facefile.h"
#include <QHash>
#include <QSet>
#include <cstring>

namespace core {

namespace {

constexpr char kMagic[8] = {'Z', 'E', 'L', 'F', 'A', 'C', 'E', 'S'};
constexpr std::uint32_t kVersion = 1;
// Magic 8 bytes; version, entry count, picture count and a zero word 4 each; file size, table end
// and table check 8 each.
constexpr std::uint64_t kHeaderSize = 48;
// Device, inode, size, modification time and context 8 bytes each; name offset, name length,
// index, density, picture number and a zero word 4 each.
constexpr std::uint64_t kEntrySize = 64;
// Pixel offset 8 bytes, width and height 4 each, pixel check 8.
constexpr std::uint64_t kPictureSize = 24;
// No file the program writes comes near this; a larger one is not read at all.
constexpr std::uint64_t kLargestFile = std::uint64_t(1) << 30;
// Densities are hundredths of a ratio, so 1 to 1600 allows ratios up to 16.
constexpr std::uint32_t kLargestDensity = 1600;

// n must lie between 1 and 63, else one of the shifts reaches 64; the code passes only 27.
std::uint64_t rotl(std::uint64_t v, int n) {
    return (v << n) | (v >> (64 - n));
}

// Little-endian fields, written and read byte by byte whatever the machine.
void put(QByteArray& out, std::uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.append(char((v >> (8 * i)) & 0xff));
}

// Built from the highest byte down, so p[0] ends lowest: bytes 01 02 read as two bytes give
// 0x0201.
std::uint64_t get(const unsigned char* p, int bytes) {
    std::uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

// Only the bucket for byName_: find still compares path, index and density, so two keys with one
// hash are told apart.
std::size_t nameHash(const QString& host, std::int32_t index, std::uint32_t density) {
    return std::size_t(qHash(host)) ^ (std::size_t(std::uint32_t(index)) * 0x9E3779B1u) ^
           (std::size_t(density) << 20);
}

// The path, icon index and density of a key as one text: its last line end parts the path from
// the numbers, which hold none, so two keys give the same text only when all three are equal.
QString nameKey(const FaceKey& k) {
    return k.host + QLatin1Char('\n') + QString::number(k.index) + QLatin1Char('@') +
           QString::number(k.density);
}

// The pixels of a face as the file holds them: rows without padding.
QByteArray pixelsOf(const QImage& image) {
    const qsizetype row = qsizetype(image.width()) * 4;
    QByteArray bytes(row * image.height(), Qt::Uninitialized);
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(bytes.data() + row * y, image.constScanLine(y), std::size_t(row));
    return bytes;
}

} // namespace

// Mixes the data eight bytes at a time; a tail of one to seven bytes is read as a value with bit
// 63 set, a bit no tail byte can reach, and the length enters the starting value, so both the tail
// and the total length count in the check.
std::uint64_t faceCheck(const void* data, std::size_t length) {
    const auto* p = static_cast<const unsigned char*>(data);
    std::uint64_t h = 0x9E3779B97F4A7C15ull ^ (std::uint64_t(length) * 0xff51afd7ed558ccdull);
    auto mix = [&h](std::uint64_t w) {
        h ^= w * 0xbf58476d1ce4e5b9ull;
        h = rotl(h, 27) * 0x94d049bb133111ebull + 0x52dce729ull;
    };
    for (; length >= 8; p += 8, length -= 8)
        mix(get(p, 8));
    if (length > 0) mix(get(p, int(length)) | (std::uint64_t(1) << 63));
    h ^= h >> 31;
    h *= 0xd6e8feb86659fd93ull;
    h ^= h >> 32;
    return h;
}

// Faces are skipped when null, not premultiplied ARGB32, larger than kMaxFaceSide, with density 0
// or over 1600, or with a name already written; the loop stops at the first face that would pass
// maxBytes, so later ones are not written even when smaller.
QByteArray writeFaceFile(const std::vector<KeptFace>& faces, std::uint64_t maxBytes) {
    struct Picture {
        QByteArray pixels;
        int width, height;
        std::uint64_t check;
    };
    struct Entry {
        const FaceKey* key;
        QByteArray name;
        int picture;
    };
    std::vector<Picture> pictures;
    std::vector<Entry> entries;
    std::unordered_multimap<std::uint64_t, int> byCheck;
    // Each path, icon index and density once (the reader refuses a file that names one twice):
    // the first face given for it is kept.
    QSet<QString> named;
    std::uint64_t total = kHeaderSize;
    for (const KeptFace& f : faces) {
        const QImage& img = f.face;
        if (img.isNull() || img.format() != QImage::Format_ARGB32_Premultiplied ||
            img.width() > kMaxFaceSide || img.height() > kMaxFaceSide || f.key.density == 0 ||
            f.key.density > kLargestDensity || named.contains(nameKey(f.key)))
            continue;
        const QByteArray name = f.key.host.toUtf8();
        // The rows without padding, so the check and the block written match what picture reads
        // straight into an image.
        QByteArray pixels = pixelsOf(img);
        const std::uint64_t check = faceCheck(pixels.constData(), std::size_t(pixels.size()));
        int picture = -1;
        // Equal pixels, confirmed by size and content after the check, become one picture that
        // several entries name.
        const auto [from, to] = byCheck.equal_range(check);
        for (auto it = from; it != to && picture < 0; ++it) {
            const Picture& p = pictures[std::size_t(it->second)];
            if (p.width == img.width() && p.height == img.height() && p.pixels == pixels)
                picture = it->second;
        }
        // A new 16x16 face with a 20-byte path costs 64 + 20 + 24 + 1024 = 1132 bytes; with pixels
        // already kept it costs 84.
        const std::uint64_t more = kEntrySize + std::uint64_t(name.size()) +
                                   (picture < 0 ? kPictureSize + std::uint64_t(pixels.size()) : 0);
        if (total + more > maxBytes) break;
        total += more;
        named.insert(nameKey(f.key));
        if (picture < 0) {
            picture = int(pictures.size());
            byCheck.emplace(check, picture);
            pictures.push_back({std::move(pixels), img.width(), img.height(), check});
        }
        entries.push_back({&f.key, name, picture});
    }

    QByteArray table;
    qsizetype names = 0;
    for (const Entry& e : entries)
        names += e.name.size();
    // The table's end as a file offset: it counts the header, and the pixels begin there.
    const std::uint64_t tableSize =
        kHeaderSize + kEntrySize * entries.size() + kPictureSize * pictures.size() + std::uint64_t(names);
    table.reserve(qsizetype(tableSize));
    // Name offsets count from the start of the names area, not of the file.
    std::uint64_t nameAt = 0;
    for (const Entry& e : entries) {
        const FaceKey& k = *e.key;
        put(table, k.device, 8);
        put(table, k.inode, 8);
        put(table, std::uint64_t(k.size), 8);
        put(table, std::uint64_t(k.modified), 8);
        put(table, k.context, 8);
        put(table, nameAt, 4);
        put(table, std::uint64_t(e.name.size()), 4);
        put(table, std::uint32_t(k.index), 4);
        put(table, k.density, 4);
        put(table, std::uint64_t(e.picture), 4);
        put(table, 0, 4);
        nameAt += std::uint64_t(e.name.size());
    }
    // Each picture's block follows the one before it, so pixelsAt ends as the file size.
    std::uint64_t pixelsAt = tableSize;
    for (const Picture& p : pictures) {
        put(table, pixelsAt, 8);
        put(table, std::uint64_t(p.width), 4);
        put(table, std::uint64_t(p.height), 4);
        put(table, p.check, 8);
        pixelsAt += std::uint64_t(p.pixels.size());
    }
    for (const Entry& e : entries)
        table += e.name;

    QByteArray out;
    out.reserve(qsizetype(pixelsAt));
    out.append(kMagic, sizeof kMagic);
    put(out, kVersion, 4);
    put(out, entries.size(), 4);
    put(out, pictures.size(), 4);
    put(out, 0, 4);
    put(out, pixelsAt, 8);
    put(out, tableSize, 8);
    // The check covers the table only; each picture carries its own.
    put(out, faceCheck(table.constData(), std::size_t(table.size())), 8);
    out += table;
    for (const Picture& p : pictures)
        out += p.pixels;
    return out;
}

// Everything is cleared first and kept only after every check, so a refused file leaves no entries
// and no reader.
bool FaceFile::open(std::uint64_t fileSize, Reader read) {
    read_ = nullptr;
    entries_.clear();
    pictures_.clear();
    byName_.clear();
    if (fileSize < kHeaderSize || fileSize > kLargestFile || !read) return false;
    unsigned char h[kHeaderSize];
    if (!read(0, kHeaderSize, h)) return false;
    if (std::memcmp(h, kMagic, sizeof kMagic) != 0 || get(h + 8, 4) != kVersion) return false;
    const std::uint64_t entryCount = get(h + 12, 4), pictureCount = get(h + 16, 4);
    const std::uint64_t size = get(h + 24, 8), tableSize = get(h + 32, 8), tableCheck = get(h + 40, 8);
    // The reserved word must be zero, the stated size must equal the real one and the table must
    // lie within the file.
    if (get(h + 20, 4) != 0 || size != fileSize || tableSize < kHeaderSize || tableSize > fileSize)
        return false;
    const std::uint64_t fixed = kEntrySize * entryCount + kPictureSize * pictureCount;
    // The fixed records must fit in the table; what remains after them is the path bytes.
    if (fixed > tableSize - kHeaderSize) return false;
    QByteArray table(qsizetype(tableSize - kHeaderSize), Qt::Uninitialized);
    if (!read(kHeaderSize, std::uint64_t(table.size()), table.data())) return false;
    // The check is tested before any field of the table is used.
    if (faceCheck(table.constData(), std::size_t(table.size())) != tableCheck) return false;

    const auto* t = reinterpret_cast<const unsigned char*>(table.constData());
    const unsigned char* names = t + fixed;
    const std::uint64_t namesSize = tableSize - kHeaderSize - fixed;
    std::vector<Picture> pictures;
    pictures.reserve(std::size_t(pictureCount));
    for (std::uint64_t i = 0; i < pictureCount; ++i) {
        const unsigned char* p = t + kEntrySize * entryCount + kPictureSize * i;
        const std::uint64_t offset = get(p, 8), width = get(p + 8, 4), height = get(p + 12, 4);
        // Width and height are held to 1..kMaxFaceSide before multiplying, so width*height*4 stays
        // small; the block must lie after the table and within the file.
        if (width < 1 || width > kMaxFaceSide || height < 1 || height > kMaxFaceSide) return false;
        const std::uint64_t bytes = width * height * 4;
        if (offset < tableSize || offset > fileSize || bytes > fileSize - offset) return false;
        pictures.push_back({offset, get(p + 16, 8), int(width), int(height)});
    }
    std::vector<Entry> entries;
    entries.reserve(std::size_t(entryCount));
    for (std::uint64_t i = 0; i < entryCount; ++i) {
        const unsigned char* e = t + kEntrySize * i;
        const std::uint64_t nameAt = get(e + 40, 4), nameLength = get(e + 44, 4);
        const std::uint64_t density = get(e + 52, 4), picture = get(e + 56, 4);
        // Each path must be non-empty and lie wholly within the names area.
        if (nameAt > namesSize || nameLength > namesSize - nameAt || nameLength == 0) return false;
        if (density < 1 || density > kLargestDensity || picture >= pictureCount || get(e + 60, 4) != 0)
            return false;
        Entry entry;
        entry.key.device = get(e, 8);
        entry.key.inode = get(e + 8, 8);
        entry.key.size = std::int64_t(get(e + 16, 8));
        entry.key.modified = std::int64_t(get(e + 24, 8));
        entry.key.context = get(e + 32, 8);
        entry.key.host =
            QString::fromUtf8(reinterpret_cast<const char*>(names + nameAt), qsizetype(nameLength));
        // Stored as an unsigned 32-bit word and read back as signed, so -1 is written as
        // 0xFFFFFFFF and returns as -1.
        entry.key.index = std::int32_t(std::uint32_t(get(e + 48, 4)));
        entry.key.density = std::uint32_t(density);
        entry.picture = int(picture);
        entries.push_back(std::move(entry));
    }
    entries_ = std::move(entries);
    byName_.reserve(entries_.size());
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const FaceKey& k = entries_[i].key;
        // No file this version writes names a path, index and density twice: one that does
        // was not written by it, and which of the two would be meant cannot be told.
        if (find(k.host, k.index, k.density) >= 0) {
            entries_.clear();
            byName_.clear();
            return false;
        }
        byName_.emplace(nameHash(k.host, k.index, k.density), int(i));
    }
    pictures_ = std::move(pictures);
    // read_ is set only here, so picture gives null images until a file has been accepted.
    read_ = std::move(read);
    return true;
}

// The entry number for the path, index and density, or -1.
int FaceFile::find(const QString& host, std::int32_t index, std::uint32_t density) const {
    const auto [from, to] = byName_.equal_range(nameHash(host, index, density));
    for (auto it = from; it != to; ++it) {
        const FaceKey& k = entries_[std::size_t(it->second)].key;
        if (k.index == index && k.density == density && k.host == host) return it->second;
    }
    return -1;
}

QImage FaceFile::picture(int picture) const {
    if (!read_ || picture < 0 || std::size_t(picture) >= pictures_.size()) return {};
    const Picture& p = pictures_[std::size_t(picture)];
    QImage img(p.width, p.height, QImage::Format_ARGB32_Premultiplied);
    // The pixels are read straight into the image's bits as one block, so rows must have no
    // padding.
    if (img.isNull() || img.bytesPerLine() != qsizetype(p.width) * 4) return {};
    const std::size_t bytes = std::size_t(p.width) * std::size_t(p.height) * 4;
    // A failed read or a differing pixel check gives a null image, which callers take as no face.
    if (!read_(p.offset, bytes, img.bits()) || faceCheck(img.constBits(), bytes) != p.check) return {};
    return img;
}

} // namespace core
