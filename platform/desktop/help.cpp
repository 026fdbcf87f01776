// The help viewer: a small window with the help file's pages and their links.
#include "platform/desktop/help.h"
#include "platform/filesystem/drives.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>

namespace plat {

namespace {

// The one viewer; it deletes itself on close, and QPointer then reads null, so the next call
// builds a new one.
QPointer<QWidget> g_viewer;
// Set by setInstalledDataDirOverride; empty means the folder relative to the program.
QString g_dataDirOverride;

QTextBrowser* browserOf(QWidget* viewer) {
    return viewer->findChild<QTextBrowser*>(QStringLiteral("helpText"));
}

QWidget* makeViewer(QWidget* owner) {
    // A separate window owned by the first caller's owner and deleted along with it.
    auto* w = new QWidget(owner, Qt::Window);
    w->setObjectName(QStringLiteral("helpViewer"));
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setWindowTitle(QStringLiteral("ぬもZelnori ヘルプ"));
    auto* layout = new QVBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* text = new QTextBrowser(w);
    text->setObjectName(QStringLiteral("helpText"));
    text->setOpenLinks(true);
    text->setOpenExternalLinks(false);
    layout->addWidget(text);
    w->resize(560, 620);
    return w;
}

QString escaped(const QString& s) {
    return s.toHtmlEscaped();
}

} // namespace

int WinHelp(QWidget* owner, const QString& file, unsigned command, unsigned long /*data*/) {
    // Closing needs no viewer; the answer is 1 either way.
    if (command == HELP_QUIT) {
        if (g_viewer) g_viewer->close();
        return 1;
    }
    if (!g_viewer) g_viewer = makeViewer(owner);
    QTextBrowser* text = browserOf(g_viewer);

    QString host = file.isEmpty() ? QString() : hostPath(file);
    // A bare name with no drive or separator that is not found through the drive mapping is looked
    // for in the installed data folder.
    const bool bare = !file.isEmpty() && !file.contains('\\') && !file.contains('/') && !file.contains(':');
    if (bare && (host.isEmpty() || !QFileInfo(host).isFile())) {
        const QString installed = QDir(installedDataDir()).filePath(file);
        if (QFileInfo(installed).isFile()) host = installed;
    }
    if (!host.isEmpty() && QFileInfo(host).isFile()) {
        // The help file is HTML whatever its name ends in.
        text->setSource(QUrl::fromLocalFile(QFileInfo(host).absoluteFilePath()), QTextDocument::HtmlResource);
    } else {
        // The message shows the full path that was looked for; an empty name stays empty.
        const QString name = file.isEmpty() ? file : fullPath(file);
        text->setHtml(
            QStringLiteral("<h3>ぬもZelnori ヘルプ</h3><p>ヘルプファイル「%1」が見つかりません。</p>"
                           "<p>ファイルがプログラムと同じフォルダにあるか確かめてください。</p>")
                .arg(escaped(name)));
    }
    // Shown, raised and activated each time, so a viewer already open comes to the front with the
    // new page.
    g_viewer->show();
    g_viewer->raise();
    g_viewer->activateWindow();
    return 1;
}

QString installedDataDir() {
    if (!g_dataDirOverride.isEmpty()) return g_dataDirOverride;
#ifdef ZELNORI_DATA_FROM_BIN
    const QString fromBin = QStringLiteral(ZELNORI_DATA_FROM_BIN);
#else
    const QString fromBin = QStringLiteral("../share/zelnori");
#endif
    // cleanPath folds ".." away, so "bin/../share/zelnori" becomes "share/zelnori" beside bin.
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + '/' + fromBin);
}

void setInstalledDataDirOverride(const QString& dir) {
    g_dataDirOverride = dir;
}

QWidget* helpViewer() {
    return g_viewer;
}

} // namespace plat
