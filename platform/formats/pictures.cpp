#include "platform/formats/pictures.h"
#include "platform/filesystem/errors.h"
#include "platform/formats/codepage.h"
#include <QBuffer>

namespace plat {

void SavePicture(const QImage& picture, const QString& winPath) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // From an image without alpha Qt writes 24 bits per pixel, bottom-up, uncompressed.
    if (picture.isNull() || !picture.convertToFormat(QImage::Format_RGB32).save(&buffer, "BMP"))
        raise(ErrInvalidCall, winPath);
    writeFileAtomic(winPath, bytes);
}

} // namespace plat
