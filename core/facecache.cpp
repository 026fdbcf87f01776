/*
 * Keeps button faces in memory by icon file, index and picture ratio, backed by the face file of
 * an earlier run. find looks first in the QCache, where an entry counts only while its stamp is
 * unchanged, then in the file mapped by useFile; insert keeps a face just drawn after sharing it
 * with an equal one. Faces with a host path that are found in the file or inserted are noted in
 * used_ in order of first use, within the memory bound, and save writes those first and then the
 * file's other faces, so the file follows recent use.
 */
#include "core/facecache.h"
#include "platform/filesystem/cachefile.h"
#include <cmath>

namespace core {

namespace {

// The ratio in hundredths: 1.25 gives 125 and 2.0 gives 200; ratios that round to the same number
// share their faces.
std::uint32_t density(qreal ratio) {
    return std::uint32_t(std::lround(ratio * 100));
}

// The same form facefile.cpp gives its keys: path, line break, index, "@" and density.
QString nameKey(const QString& host, int index, std::uint32_t density) {
    return host + QLatin1Char('\n') + QString::number(index) + QLatin1Char('@') + QString::number(density);
}

std::uint64_t pixelCheck(const QImage& img) {
    return faceCheck(img.constBits(), std::size_t(img.sizeInBytes()));
}

// Drawn faces looked up by their pixels, and pictures read from the file: past this many, the
// index starts again (the faces buttons show stay shared with them).
constexpr qsizetype kPixelIndexSize = 1024;

} // namespace

// The one bound serves as the QCache's cost limit and as the limit on the faces noted for saving.
FaceCache::FaceCache(qsizetype maxBytes) : faces_(maxBytes), maxBytes_(maxBytes) {}

FaceCache::~FaceCache() = default;

QString FaceCache::key(const plat::IconSourceStamp& stamp, int index, qreal ratio) {
    return nameKey(stamp.host, index, density(ratio));
}

FaceKey FaceCache::fileKey(const plat::IconSourceStamp& stamp, int index, qreal ratio) {
    return {stamp.host,     stamp.device,  stamp.inode,   stamp.size,
            stamp.modified, stamp.context, qint32(index), density(ratio)};
}

// The pictures read and file_ are reset before the mapping is replaced, since file_'s reader
// points into the old mapping; when the file cannot be mapped or FaceFile::open refuses it, map_
// is dropped and find looks in memory only.
void FaceCache::useFile(const QString& hostPath) {
    path_ = hostPath;
    filePictures_.clear();
    file_ = FaceFile(); // it reads through the mapping replaced here
    map_ = std::make_unique<plat::MappedFile>(hostPath);
    const plat::MappedFile* map = map_.get();
    if (!map->isOpen() ||
        !file_.open(map->size(), [map](std::uint64_t offset, std::uint64_t length, void* out) {
            return map->read(offset, length, out);
        }))
        map_.reset();
}

// A face noted again replaces its entry in place, keeping the place of its first use; a new one is
// added only while the total of width*height*4 stays within maxBytes_, e.g. a 32x32 face counts
// 4096 bytes.
void FaceCache::noteUse(const FaceKey& key, const QPixmap& face) {
    const QString name = nameKey(key.host, key.index, key.density);
    if (const auto it = usedAt_.constFind(name); it != usedAt_.constEnd()) {
        used_[*it] = {key, face};
        return;
    }
    // The faces kept for the next start hold no more pixels than the faces kept in memory.
    const qsizetype bytes = qsizetype(face.width()) * face.height() * 4;
    if (usedBytes_ + bytes > maxBytes_) return;
    usedBytes_ += bytes;
    usedAt_.insert(name, used_.size());
    used_.push_back({key, face});
}

QPixmap FaceCache::find(const plat::IconSourceStamp& stamp, int index, qreal ratio) {
    const QString k = key(stamp, index, ratio);
    if (const Entry* e = faces_.object(k); e && e->stamp == stamp) return e->face;
    // Without a mapped file, or for a stamp without a host path, nothing more can be found.
    if (!map_ || stamp.host.isEmpty()) return {};
    const FaceKey fk = fileKey(stamp, index, ratio);
    const int at = file_.find(fk.host, fk.index, fk.density);
    // The file's entry must equal every field of the key, device, inode, size, modification time
    // and context included; any difference means the icon file changed since the face was drawn.
    if (at < 0 || !(file_.key(at) == fk)) return {};
    const int picture = file_.pictureOf(at);
    // Several entries may name one picture: a picture already read is reused, so their buttons
    // share one pixmap.
    QPixmap face = filePictures_.value(picture);
    if (face.isNull()) {
        QImage img = file_.picture(picture);
        if (img.isNull()) return {};
        img.setDevicePixelRatio(ratio);
        face = QPixmap::fromImage(std::move(img));
        if (filePictures_.size() >= kPixelIndexSize) filePictures_.clear();
        filePictures_.insert(picture, face);
    }
    const qsizetype bytes = qsizetype(face.width()) * face.height() * 4;
    // The cost is the face's pixel bytes, at least 1.
    faces_.insert(k, new Entry{stamp, face}, std::max<qsizetype>(bytes, 1));
    noteUse(fk, face);
    return face;
}

QPixmap FaceCache::shared(const QPixmap& face) {
    const QImage img = face.toImage();
    // Only premultiplied ARGB32 images are compared; any other face is returned as given.
    if (img.format() != QImage::Format_ARGB32_Premultiplied) return face;
    const std::uint64_t check = pixelCheck(img);
    // Candidates come from the 64-bit check and are confirmed by equal ratio and equal image, so
    // two faces that merely share a check are never merged.
    for (auto it = byPixels_.constFind(check); it != byPixels_.constEnd() && it.key() == check; ++it)
        if (it->devicePixelRatio() == face.devicePixelRatio() && it->toImage() == img) return *it;
    if (byPixels_.size() >= kPixelIndexSize) byPixels_.clear();
    byPixels_.insert(check, face);
    return face;
}

QPixmap FaceCache::insert(const plat::IconSourceStamp& stamp, int index, qreal ratio, const QPixmap& drawn) {
    const QPixmap face = shared(drawn);
    const qsizetype bytes = qsizetype(face.width()) * face.height() * 4;
    faces_.insert(key(stamp, index, ratio), new Entry{stamp, face}, std::max<qsizetype>(bytes, 1));
    // Only faces with a host path can go to the file, so only those mark the cache as unsaved.
    if (!stamp.host.isEmpty()) {
        noteUse(fileKey(stamp, index, ratio), face);
        unsaved_ = true;
    }
    return face;
}

bool FaceCache::save(std::uint64_t maxFileBytes) {
    if (path_.isEmpty()) return false;
    std::vector<KeptFace> faces;
    faces.reserve(used_.size());
    for (const Used& u : used_)
        faces.push_back({u.key, u.face.toImage()});
    // Then what the file held besides, as long as it still reads whole.
    if (map_) {
        QHash<int, QImage> pictures;
        for (int i = 0; i < file_.count(); ++i) {
            const FaceKey& k = file_.key(i);
            if (usedAt_.contains(nameKey(k.host, k.index, k.density))) continue;
            const int p = file_.pictureOf(i);
            auto it = pictures.find(p);
            if (it == pictures.end()) it = pictures.insert(p, file_.picture(p));
            if (!it->isNull()) faces.push_back({k, *it});
        }
    }
    // writeFaceFile stops at the byte limit, and the faces used in this run come first, so the
    // file's older faces are the first to be left out.
    if (!plat::writeCacheFile(path_, writeFaceFile(faces, maxFileBytes))) return false;
    unsaved_ = false;
    return true;
}

} // namespace core
