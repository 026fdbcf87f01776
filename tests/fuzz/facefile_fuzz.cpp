// The face cache file on arbitrary bytes: a file is refused or read whole; every entry of a file
// read names a picture within it, and every picture given out passed its check (it is one of the
// sizes a face may have). A file written from what was read reads back with the same entries.
#include "buttons/facefile.h"
#include "fuzzsupport.h"
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    core::FaceFile file;
    const auto reader = [data, size](std::uint64_t offset, std::uint64_t length, void* out) {
        if (offset > size || length > size - offset) return false;
        if (length > 0) std::memcpy(out, data + offset, std::size_t(length));
        return true;
    };
    if (!file.open(size, reader)) {
        fuzz::check(file.count() == 0, "entries in a refused file");
        return 0;
    }
    std::vector<core::KeptFace> kept;
    for (int i = 0; i < file.count(); ++i) {
        const core::FaceKey& k = file.key(i);
        fuzz::check(!k.host.isEmpty(), "an entry without a path");
        fuzz::check(k.density >= 1 && k.density <= 1600, "a density out of range");
        const int found = file.find(k.host, k.index, k.density);
        fuzz::check(found >= 0 && found <= i, "an entry not found under its own name");
        const QImage face = file.picture(file.pictureOf(i));
        if (face.isNull()) continue;
        fuzz::check(face.width() >= 1 && face.width() <= core::kMaxFaceSide && face.height() >= 1 &&
                        face.height() <= core::kMaxFaceSide,
                    "a picture of a size no face has");
        fuzz::check(face.format() == QImage::Format_ARGB32_Premultiplied, "a picture of another format");
        if (found == i) kept.push_back({k, face});
    }
    // What was read, written again, reads back the same.
    const QByteArray again = core::writeFaceFile(kept, std::uint64_t(1) << 26);
    core::FaceFile back;
    fuzz::check(back.open(std::uint64_t(again.size()),
                          [&again](std::uint64_t offset, std::uint64_t length, void* out) {
                              if (offset > std::uint64_t(again.size()) ||
                                  length > std::uint64_t(again.size()) - offset)
                                  return false;
                              if (length > 0)
                                  std::memcpy(out, again.constData() + offset, std::size_t(length));
                              return true;
                          }),
                "a written file is refused");
    fuzz::check(back.count() == int(kept.size()), "a written file holds other entries");
    for (int i = 0; i < back.count(); ++i) {
        fuzz::check(back.key(i) == kept[std::size_t(i)].key, "an entry reads back changed");
        fuzz::check(back.picture(back.pictureOf(i)) == kept[std::size_t(i)].face,
                    "a face reads back changed");
    }
    return 0;
}
