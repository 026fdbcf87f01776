// Requests of later starts: show the panel, take imported data files.
#include "core/filezelnori.h"
#include "core/transfer.h"
#include <QApplication>

namespace core {

QByteArray FileZelnori::answerLaterStart(const QByteArray& request) {
    if (request == "show") {
        if (starting_)
            showAfterStart_ = true;
        else
            showFromOutside();
        return "ok";
    }
    // Still starting: the later start asks again (the files it would replace are being read).
    if (request.startsWith("import ") && starting_) return "busy";
    if (request.startsWith("import ")) {
        const QString error = importFromOutside(QString::fromUtf8(request.mid(7)));
        if (error.isEmpty()) return "ok";
        QString line = error;
        line.replace('\n', ' ');
        return "error " + line.toUtf8();
    }
    return "error " + QStringLiteral("知らない依頼です。").toUtf8();
}

QString FileZelnori::importFromOutside(const QString& hostFile) {
    if (starting_ || ending_ || ended_)
        return QStringLiteral("ぬもZelnoriが起動中か終了中です。何も変更していません。");
    // A dialog or menu of the panel holds what it shows; it is closed by the user, not by an
    // import.
    if (QApplication::activeModalWidget() || QApplication::activePopupWidget())
        return QStringLiteral(
            "ぬもZelnoriでダイアログかメニューが開いています。閉じてからもう一度取り込んでください。"
            "何も変更していません。");
    const ImportRead read = readImportFile(hostFile);
    if (!read.error.isEmpty()) return read.error + QStringLiteral("\n何も変更していません。");
    const QString error = replaceDataFiles(read.files);
    // Whatever was written is what the panel shows from now on.
    reloadDataFiles();
    return error;
}

} // namespace core
