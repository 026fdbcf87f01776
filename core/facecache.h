#pragma once
// Button faces by the icon they show: a face is drawn once for each icon file and index and
// handed to every button that shows it, on this page and the next, for as long as the file
// stays as it was (same size, same modification time, same file). Faces are kept across starts
// in a file of their own (see facefile.h); a start takes a face from there only when its icon's
// stamp is still the one it was drawn from, else draws it again. Buttons whose faces come out
// alike share one picture.
#include "core/facefile.h"
#include "platform/formats/icons.h"
#include <QCache>
#include <QHash>
#include <QPixmap>
#include <QString>
#include <memory>

namespace plat {
class MappedFile;
}

namespace core {

class FaceCache {
  public:
    // Bounded by the bytes of the pictures kept; those used longest ago go first. Faces that
    // buttons show share their pixels with the ones kept here.
    explicit FaceCache(qsizetype maxBytes = qsizetype(8) << 20);
    ~FaceCache();
    // Takes the faces kept in the file at hostPath (none when it is missing or not one this
    // program wrote whole) and keeps them there when save() is called.
    void useFile(const QString& hostPath);
    // The face kept for the stamp's file, an icon index and a picture ratio; a null pixmap when
    // none is kept or the file is no longer the one it was drawn from.
    QPixmap find(const plat::IconSourceStamp& stamp, int index, qreal ratio);
    // Keeps a face just drawn. An equal face kept already is shared: the one returned is the
    // one to show.
    QPixmap insert(const plat::IconSourceStamp& stamp, int index, qreal ratio, const QPixmap& face);
    // Faces were drawn that the file does not hold.
    bool unsaved() const { return unsaved_; }
    // Writes the file: the faces used in this run first (as many as the memory bound holds), then
    // the others it held, as many as fit in maxFileBytes. False when it could not be written.
    bool save(std::uint64_t maxFileBytes = std::uint64_t(24) << 20);

  private:
    struct Entry {
        plat::IconSourceStamp stamp;
        QPixmap face;
    };
    static QString key(const plat::IconSourceStamp& stamp, int index, qreal ratio);
    static FaceKey fileKey(const plat::IconSourceStamp& stamp, int index, qreal ratio);
    QPixmap shared(const QPixmap& face);
    void noteUse(const FaceKey& key, const QPixmap& face);

    QCache<QString, Entry> faces_;
    // Drawn faces by their pixels' check, so that equal ones share a picture.
    QMultiHash<std::uint64_t, QPixmap> byPixels_;
    QString path_;
    std::unique_ptr<plat::MappedFile> map_;
    FaceFile file_;
    QHash<int, QPixmap> filePictures_; // pictures of the file already read, by number
    // The faces used in this run, in order of their first use.
    struct Used {
        FaceKey key;
        QPixmap face;
    };
    std::vector<Used> used_;
    qsizetype usedBytes_ = 0, maxBytes_;
    QHash<QString, std::size_t> usedAt_;
    bool unsaved_ = false;
};

} // namespace core
