// The face cache file on arbitrary bytes, taken twice: as they are, and as a file made whole
// from them (its sizes, counts, offsets and checks set right, the rest as the bytes have it), so
// that the reader's body is reached and not only its checks. A file is refused or read whole;
// every entry of a file read is found under its own path, index and density, and names a picture
// within it; every picture given out passed its check (it is one of the sizes a face may have).
// A file written from what was read reads back with the same entries.
#include "core/facefile.h"
#include "fuzzsupport.h"
#include <QtEndian>
#include <algorithm>
#include <cstring>

namespace {

constexpr std::uint64_t kHeader = 48, kEntry = 64, kPicture = 24;

bool openBytes(core::FaceFile& file, const QByteArray& bytes) {
    return file.open(
        std::uint64_t(bytes.size()), [bytes](std::uint64_t offset, std::uint64_t length, void* out) {
            if (offset > std::uint64_t(bytes.size()) || length > std::uint64_t(bytes.size()) - offset)
                return false;
            if (length > 0) std::memcpy(out, bytes.constData() + offset, std::size_t(length));
            return true;
        });
}

std::uint64_t get(const QByteArray& b, std::uint64_t at, int width) {
    std::uint64_t v = 0;
    for (int i = width - 1; i >= 0; --i)
        v = (v << 8) | std::uint8_t(b[qsizetype(at) + i]);
    return v;
}

void put(QByteArray& b, std::uint64_t at, std::uint64_t v, int width) {
    for (int i = 0; i < width; ++i)
        b[qsizetype(at) + i] = char((v >> (8 * i)) & 0xff);
}

// The bytes as a file the reader takes in its header and table: what each field holds is kept
// where it is in range, and brought into range where it is not.
QByteArray madeWhole(QByteArray b) {
    if (b.size() < qsizetype(kHeader)) b.resize(qsizetype(kHeader), '\0');
    const std::uint64_t size = std::uint64_t(b.size());
    std::memcpy(b.data(), "ZELFACES", 8);
    put(b, 8, 1, 4);
    put(b, 20, 0, 4);
    put(b, 24, size, 8);
    const std::uint64_t tableSize = kHeader + get(b, 32, 8) % (size - kHeader + 1);
    put(b, 32, tableSize, 8);
    const std::uint64_t room = tableSize - kHeader;
    const std::uint64_t pictures = get(b, 16, 4) % (room / kPicture + 1);
    // Each entry needs a picture and a name byte.
    const std::uint64_t entries =
        pictures == 0 ? 0 : get(b, 12, 4) % ((room - kPicture * pictures) / (kEntry + 1) + 1);
    put(b, 12, entries, 4);
    put(b, 16, pictures, 4);
    const std::uint64_t names = kHeader + kEntry * entries + kPicture * pictures;
    const std::uint64_t namesSize = tableSize - names;
    for (std::uint64_t i = 0; i < entries; ++i) {
        const std::uint64_t e = kHeader + kEntry * i;
        const std::uint64_t at = get(b, e + 40, 4) % namesSize;
        put(b, e + 40, at, 4);
        put(b, e + 44, 1 + get(b, e + 44, 4) % (namesSize - at), 4);
        put(b, e + 52, 1 + get(b, e + 52, 4) % 1600, 4);
        put(b, e + 56, get(b, e + 56, 4) % pictures, 4);
        put(b, e + 60, 0, 4);
    }
    const std::uint64_t pixels = size - tableSize;
    for (std::uint64_t i = 0; i < pictures; ++i) {
        const std::uint64_t p = kHeader + kEntry * entries + kPicture * i;
        // The largest face that fits in the pixels (at least 1 x 1; one that does not fit makes
        // the file refused, as it should).
        const std::uint64_t width = 1 + get(b, p + 8, 4) % core::kMaxFaceSide;
        const std::uint64_t height = 1 + get(b, p + 12, 4) % core::kMaxFaceSide;
        const std::uint64_t w = std::max<std::uint64_t>(1, std::min(width, pixels / 4));
        const std::uint64_t h = std::max<std::uint64_t>(1, std::min(height, pixels / 4 / w));
        put(b, p + 8, w, 4);
        put(b, p + 12, h, 4);
        const std::uint64_t bytes = w * h * 4;
        const std::uint64_t offset =
            bytes > pixels ? tableSize : tableSize + get(b, p, 8) % (pixels - bytes + 1);
        put(b, p, offset, 8);
        // Most pictures pass their check; a few keep the check the bytes give them.
        if (offset + bytes <= size && (get(b, p + 16, 1) & 7) != 0)
            put(b, p + 16, core::faceCheck(b.constData() + offset, std::size_t(bytes)), 8);
    }
    put(b, 40, core::faceCheck(b.constData() + kHeader, std::size_t(tableSize - kHeader)), 8);
    return b;
}

void readFile(const QByteArray& bytes) {
    core::FaceFile file;
    if (!openBytes(file, bytes)) {
        fuzz::check(file.count() == 0, "entries in a refused file");
        return;
    }
    std::vector<core::KeptFace> kept;
    for (int i = 0; i < file.count(); ++i) {
        const core::FaceKey& k = file.key(i);
        fuzz::check(!k.host.isEmpty(), "an entry without a path");
        fuzz::check(k.density >= 1 && k.density <= 1600, "a density out of range");
        fuzz::check(file.find(k.host, k.index, k.density) == i, "an entry not found under its own name");
        const QImage face = file.picture(file.pictureOf(i));
        if (face.isNull()) continue;
        fuzz::check(face.width() >= 1 && face.width() <= core::kMaxFaceSide && face.height() >= 1 &&
                        face.height() <= core::kMaxFaceSide,
                    "a picture of a size no face has");
        fuzz::check(face.format() == QImage::Format_ARGB32_Premultiplied, "a picture of another format");
        kept.push_back({k, face});
    }
    // What was read, written again, reads back the same.
    const QByteArray again = core::writeFaceFile(kept, std::uint64_t(1) << 26);
    core::FaceFile back;
    fuzz::check(openBytes(back, again), "a written file is refused");
    fuzz::check(back.count() == int(kept.size()), "a written file holds other entries");
    for (int i = 0; i < back.count(); ++i) {
        fuzz::check(back.key(i) == kept[std::size_t(i)].key, "an entry reads back changed");
        fuzz::check(back.picture(back.pictureOf(i)) == kept[std::size_t(i)].face,
                    "a face reads back changed");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes = fuzz::bytesOf(data, size);
    readFile(bytes);
    readFile(madeWhole(bytes));
    return 0;
}
