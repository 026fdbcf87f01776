/*
 * Keeps drawn button faces in a QCache that is bounded by bytes. The cache key is built from the
 * stamp's host, the icon index and the ratio. A lookup returns a face only when its full stored
 * stamp still equals the given one.
 */
#include "buttons/facecache.h"
#include <cmath>

namespace core {

FaceCache::FaceCache(qsizetype maxBytes) : faces_(maxBytes) {}

QString FaceCache::key(const plat::IconSourceStamp& stamp, int index, qreal ratio) {
    // The ratio is kept to hundredths by rounding, so 1.25 and 1.249 both give "@125" and share
    // one face.
    return stamp.host + QLatin1Char('\n') + QString::number(index) + QLatin1Char('@') +
           QString::number(std::lround(ratio * 100));
}

QPixmap FaceCache::find(const plat::IconSourceStamp& stamp, int index, qreal ratio) {
    const Entry* e = faces_.object(key(stamp, index, ratio));
    return e && e->stamp == stamp ? e->face : QPixmap();
}

void FaceCache::insert(const plat::IconSourceStamp& stamp, int index, qreal ratio, const QPixmap& face) {
    // Cost is four bytes a pixel, so a 32×32 face costs 4096. The cost is kept at 1 or more, so an
    // empty pixmap still counts.
    const qsizetype bytes = qsizetype(face.width()) * face.height() * 4;
    faces_.insert(key(stamp, index, ratio), new Entry{stamp, face}, std::max<qsizetype>(bytes, 1));
}

} // namespace core
