// Button faces: the icon of the target, of the program that opens it, or of the shell icon
// library, drawn into the 36 x 36 scratch picture and handed to the button.
#include "core/facecache.h"
#include "core/filezelnori.h"
#include "platform/desktop/shell.h"
#include "platform/filesystem/cachefile.h"
#include "platform/formats/icons.h"
#include <QPainter>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace core {

namespace {
QString shellLibrary(const QString& wdir) {
    return wdir + QStringLiteral("\\system\\shell32.dll");
}
} // namespace

qreal FileZelnori::faceRatio() const {
    // On a dense screen the picture holds more pixels for the same 36 x 36 face, so that the icon
    // is drawn from its larger images instead of being enlarged on screen.
    return std::max<qreal>(1.0, pictureRatio > 0 ? pictureRatio : devicePixelRatioF());
}

void FileZelnori::clearPic1() {
    const qreal ratio = faceRatio();
    const int side = int(std::lround(36 * ratio));
    if (pic1.width() != side || pic1.height() != side)
        pic1 = QImage(side, side, QImage::Format_ARGB32_Premultiplied);
    pic1.setDevicePixelRatio(ratio);
    pic1.fill(Qt::transparent);
}

void FileZelnori::drawPic1(plat::HICON h) {
    if (h <= 1) return;
    QPainter p(&pic1);
    plat::DrawIcon(p, 0, 0, h);
}

void FileZelnori::transferPicture(int k) {
    pic2 = QPixmap::fromImage(pic1);
    if (size_t(k) < btn.size() && btn[size_t(k)]) btn[size_t(k)]->setPicture(pic2);
}

FaceCache& FileZelnori::faces() {
    if (!faces_) {
        faces_ = std::make_shared<FaceCache>();
        faces_->useFile(plat::cacheFilePath(QStringLiteral("faces")));
    }
    return *faces_;
}

void FileZelnori::keepFacesSoon() {
    if (!faces_ || !faces_->unsaved() || faceSaveDue_) return;
    faceSaveDue_ = true;
    // Once the page is up and the program idles (at the start, within the splash's last second).
    QTimer::singleShot(500, this, [this] {
        faceSaveDue_ = false;
        if (faces_ && faces_->unsaved()) faces_->save();
    });
}

void FileZelnori::restoreButtonIcon(int i) {
    const QString& file = store.page().iconFile(i);
    const int index = store.page().iconIndex(i);
    // Buttons that show the same icon share one face, drawn when it is first needed and again
    // only once its file has changed.
    const plat::IconSourceStamp stamp = plat::iconSourceStamp(file);
    const qreal ratio = faceRatio();
    pic2 = faces().find(stamp, index, ratio);
    if (pic2.isNull()) {
        const plat::HICON h = plat::ExtractIcon(file, index);
        clearPic1();
        drawPic1(h);
        if (h > 1) plat::DestroyIcon(h);
        pic2 = faces().insert(stamp, index, ratio, QPixmap::fromImage(pic1));
    }
    if (size_t(i) < btn.size() && btn[size_t(i)]) btn[size_t(i)]->setPicture(pic2);
}

void FileZelnori::showUnavailableFace(int k) {
    // The icon file is often on the medium that is away: a face that came out blank shows the
    // plain document icon instead (the recorded icon stays for when the medium is back).
    const QImage face = btn[size_t(k)]->picture().toImage();
    for (int y = 0; y < face.height(); ++y)
        for (int x = 0; x < face.width(); ++x)
            if (qAlpha(face.pixel(x, y)) != 0) return;
    const plat::HICON h = plat::ExtractIcon(shellLibrary(store.windowsDir()), 0);
    clearPic1();
    drawPic1(h);
    if (h > 1) plat::DestroyIcon(h);
    transferPicture(k);
}

void FileZelnori::SetButtonIcon(const QString& path, ButtonEntry& e) {
    const QString program = plat::FindProgramIconFile(path);
    plat::HICON h = program.isEmpty() ? 0 : plat::ExtractIcon(program, 0);
    e.iconFile = program;
    e.iconIndex = 0;
    clearPic1();
    if (h < 1) {
        const QString tail = path.right(3);
        e.iconFile = shellLibrary(store.windowsDir());
        if (tail == QLatin1String("lnk") || tail == QLatin1String("LNK")) {
            h = plat::ExtractIcon(e.iconFile, 29);
            e.iconIndex = 29;
        } else {
            h = plat::ExtractIcon(e.iconFile, 0);
        }
    }
    drawPic1(h);
    if (h > 1) plat::DestroyIcon(h);
}

} // namespace core
