#pragma once
// Button faces by the icon they show: a face is drawn once for each icon file and index and
// handed to every button that shows it, on this page and the next, for as long as the file
// stays as it was (same size, same modification time, same file).
#include "platform/icons.h"
#include <QCache>
#include <QPixmap>
#include <QString>

namespace core {

class FaceCache {
  public:
    // Bounded by the bytes of the pictures kept; those used longest ago go first. Faces that
    // buttons show share their pixels with the ones kept here.
    explicit FaceCache(qsizetype maxBytes = qsizetype(8) << 20);
    // The face kept for the stamp's file, an icon index and a picture ratio; a null pixmap when
    // none is kept or the file is no longer the one it was drawn from.
    QPixmap find(const plat::IconSourceStamp& stamp, int index, qreal ratio);
    void insert(const plat::IconSourceStamp& stamp, int index, qreal ratio, const QPixmap& face);

  private:
    struct Entry {
        plat::IconSourceStamp stamp;
        QPixmap face;
    };
    static QString key(const plat::IconSourceStamp& stamp, int index, qreal ratio);
    QCache<QString, Entry> faces_;
};

} // namespace core
