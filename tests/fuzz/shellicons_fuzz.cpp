// The shell icon library (WINDOWS\SYSTEM\shell32.dll, a file of our own format) on arbitrary
// bytes, through ExtractIcon as the program uses it: the count, every icon up to a few, and one
// past the last. Every handle handed out is released, so the run also catches leaked icons.
#include "fuzzsupport.h"
#include "platform/filesystem/drives.h"
#include "platform/formats/icons.h"
#include <QFile>
#include <algorithm>

namespace {

const QString kLibrary = QStringLiteral("C:\\WINDOWS\\SYSTEM\\shell32.dll");
// The library file always starts with its header line; what follows is the input.
const QByteArray kHeader = "ZELNORI-SHELL-ICONS 1\n";

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    return fuzz::guiApplication(), 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QFile f(plat::hostPath(kLibrary));
    fuzz::check(f.open(QIODevice::WriteOnly | QIODevice::Truncate), "cannot write the library");
    f.write(kHeader + fuzz::bytesOf(data, size));
    f.close();

    const int live = plat::liveIconCount();
    const plat::HICON count = plat::ExtractIcon(kLibrary, -1);
    fuzz::check(count >= 0, "a negative icon count");
    for (int i = 0; i < std::min<int>(int(count), 6); ++i) {
        const plat::HICON icon = plat::ExtractIcon(kLibrary, i);
        // A library entry gives an icon or none, never the "not an icon file" answer.
        fuzz::check(icon != 1, "the library taken for a plain file");
        if (icon == 0) continue;
        const std::vector<QImage> images = plat::iconImages(icon);
        fuzz::check(!images.empty(), "a handle without images");
        for (const QImage& img : images)
            fuzz::check(!img.isNull() && img.width() <= 1024 && img.height() <= 1024, "a broken image");
        plat::DestroyIcon(icon);
    }
    fuzz::check(plat::ExtractIcon(kLibrary, int(count)) == 0, "an icon past the last one");
    fuzz::check(plat::liveIconCount() == live, "icon handles leaked");
    return 0;
}
