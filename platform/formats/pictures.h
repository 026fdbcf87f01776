#pragma once
// Pictures saved as files, as the runtime's SavePicture did.
#include <QImage>
#include <QString>

namespace plat {

// Writes the picture as an uncompressed 24-bit BMP at a Windows path, whole or not at all.
// Throws RuntimeError (61 disk full, 70 permission denied or read-only medium, 76 path not found).
void SavePicture(const QImage& picture, const QString& winPath);

} // namespace plat
