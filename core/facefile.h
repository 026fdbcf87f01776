#pragma once
// The file of button faces kept across starts: every face under the identity of the icon it was
// drawn from, so that a start whose icons are unchanged draws none of them again.
//
// Layout (little-endian; offsets from the start of the file):
//   header   48 bytes: "ZELFACES", version, entry count, picture count, 0, file size, table
//            size, check of the table past the header
//   entries  64 bytes each: device, inode, size, modification time, context, path offset and
//            length (into the names), icon index, density (pixels per unit x 100), picture, 0
//   pictures 24 bytes each: offset of the pixels, width, height, check of the pixels
//   names    the host paths, UTF-8, one after the other
//   pixels   ARGB32 premultiplied, row after row, after the table
// Equal faces are stored once and shared by their entries. Nothing in a file is trusted: a
// reader takes only a file whose every count, offset and length lies within it and whose table
// passes its check, and a picture only when its pixels pass theirs.
#include <QByteArray>
#include <QImage>
#include <QString>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

namespace core {

// What a face was drawn from: the icon file as it stood (see plat::IconSourceStamp), what else
// its icon depends on (context), the icon index and the density it was drawn for.
struct FaceKey {
    QString host;
    std::uint64_t device = 0, inode = 0;
    std::int64_t size = -1, modified = 0;
    std::uint64_t context = 0;
    std::int32_t index = 0;
    std::uint32_t density = 100;
    bool operator==(const FaceKey&) const = default;
};

struct KeptFace {
    FaceKey key;
    QImage face; // ARGB32 premultiplied
};

// A check of bytes (64 bits; not a cryptographic one).
std::uint64_t faceCheck(const void* data, std::size_t length);

// The file's bytes for the faces, in their order, as many as fit in maxBytes (the first ones
// are kept). Faces of a size beyond kMaxSide or of another format are left out.
QByteArray writeFaceFile(const std::vector<KeptFace>& faces, std::uint64_t maxBytes);

constexpr int kMaxFaceSide = 512;

class FaceFile {
  public:
    // Reads the bytes of the file through read(offset, length, out), which is false when they
    // cannot be had. False (and an empty table) when the file is not one this version wrote whole.
    using Reader = std::function<bool(std::uint64_t offset, std::uint64_t length, void* out)>;
    bool open(std::uint64_t fileSize, Reader read);
    bool isOpen() const { return bool(read_); }
    int count() const { return int(entries_.size()); }
    const FaceKey& key(int entry) const { return entries_[std::size_t(entry)].key; }
    // The entry for the path, icon index and density, -1 when there is none (its key may still
    // differ in the rest: the caller compares).
    int find(const QString& host, std::int32_t index, std::uint32_t density) const;
    // The picture an entry shows (entries with equal faces share one), -1 for none.
    int pictureOf(int entry) const { return entries_[std::size_t(entry)].picture; }
    // The picture's pixels, read and checked now; a null image when they cannot be read or fail
    // their check.
    QImage picture(int picture) const;

  private:
    struct Entry {
        FaceKey key;
        int picture;
    };
    struct Picture {
        std::uint64_t offset, check;
        int width, height;
    };
    Reader read_;
    std::vector<Entry> entries_;
    std::vector<Picture> pictures_;
    std::unordered_multimap<std::size_t, int> byName_;
};

} // namespace core
