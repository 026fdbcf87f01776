// Icon resources on arbitrary bytes: an .ico file's directory, the icon groups of a PE or NE
// module, and the decoding of their images. Whatever a group holds, writing it as an .ico
// file and reading that back gives the same entries, and the image nearest the face's side
// comes out the same whether found by decoding little or all.
#include "fuzzsupport.h"
#include "platform/formats/iconres.h"
#include <algorithm>

namespace {

using namespace plat::iconres;

bool sameGroup(const IconGroup& a, const IconGroup& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].width != b[i].width || a[i].height != b[i].height || a[i].colorCount != b[i].colorCount ||
            a[i].planes != b[i].planes || a[i].bitCount != b[i].bitCount || a[i].image != b[i].image)
            return false;
    return true;
}

void exercise(const IconGroup& group) {
    if (!group.empty()) {
        const QByteArray ico = toIcoFile(group);
        const Bytes bytes(reinterpret_cast<const std::uint8_t*>(ico.constData()), std::size_t(ico.size()));
        fuzz::check(looksLikeIco(bytes), "a written group is no .ico file");
        fuzz::check(sameGroup(readIco(bytes), group), "a written group reads back differently");
    }
    const std::vector<QImage> images = decodeGroup(group);
    fuzz::check(images.size() <= group.size(), "more images than entries");
    for (std::size_t i = 0; i < images.size(); ++i) {
        fuzz::check(!images[i].isNull() && images[i].width() <= 256 && images[i].height() <= 256,
                    "an image beyond 256 pixels");
        // Strictly in order: one image per size, by area, and of equal areas the narrower first.
        if (i > 0) {
            const QSize before = images[i - 1].size(), size = images[i].size();
            fuzz::check(qint64(before.width()) * before.height() <= qint64(size.width()) * size.height(),
                        "images not smallest first");
            fuzz::check(smallerSize(before, size), "images not one per size, smallest first");
        }
    }
    // The face's image found by decoding little is the one the full decode gives.
    const NearestImage nearest = decodeNearest(group, 32);
    const QImage* full = nearestImage(images, 32);
    fuzz::check(full ? nearest.image == *full : nearest.image.isNull(), "the nearest image differs");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Bytes bytes(data, size);
    // Every reader takes every input: the checks of the format are theirs.
    const IconGroup ico = readIco(bytes);
    exercise(ico);

    const int count = moduleGroupCount(bytes);
    fuzz::check(count >= -1, "a negative group count");
    if (!looksLikeModule(bytes)) fuzz::check(count == -1, "groups in a file that is no module");
    // Past the last group (and at -1) there is nothing.
    fuzz::check(moduleGroup(bytes, std::max(count, 0)).empty(), "a group past the last one");
    fuzz::check(moduleGroup(bytes, -1).empty(), "a group at a negative index");
    for (int i = 0; i < std::min(count, 8); ++i)
        exercise(moduleGroup(bytes, i));
    return 0;
}
