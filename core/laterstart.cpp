// Requests of later starts: show the panel, take imported data files.
#include "core/filezelnori.h"
#include "core/transfer.h"
#include "platform/desktop/instance.h"
#include <QApplication>

namespace core {

namespace {

// Time the import needs at least once it is taken: a backup and ten files written whole. A
// request with less left is refused, so that what the later start reports stays true.
constexpr qint64 ImportTakesMs = 1000;

} // namespace

QByteArray FileZelnori::answerLaterStart(const QByteArray& request, const QByteArray& payload) {
    if (request == "show") {
        if (phase_ == Phase::Starting)
            showAfterStart_ = true;
        else
            showFromOutside();
        return "ok";
    }
    if (request.startsWith("import ")) {
        // Still starting: the later start asks again (the files it would replace are being read).
        if (phase_ == Phase::Starting) return "busy";
        bool ok = false;
        const qint64 deadline = request.mid(7).toLongLong(&ok);
        // A later start that has given up (or is about to) has told its user that nothing may
        // have changed: its request is not carried out after all.
        if (!ok || plat::machineMilliseconds() + ImportTakesMs > deadline)
            return "error " +
                   QStringLiteral("依頼が遅れて届いたため、取り込みませんでした。何も変更していません。")
                       .toUtf8();
        QString line = importFromOutside(payload, QStringLiteral("取り込むファイル"));
        if (line.isEmpty()) return "ok";
        line.replace('\n', ' ');
        return "error " + line.toUtf8();
    }
    return "error " + QStringLiteral("知らない依頼です。").toUtf8();
}

QString FileZelnori::importFromOutside(const QByteArray& text, const QString& shownName) {
    if (phase_ != Phase::Running)
        return QStringLiteral("ぬもZelnoriが起動中か終了中です。何も変更していません。");
    // A dialog or menu of the panel holds what it shows; it is closed by the user, not by an
    // import.
    if (QApplication::activeModalWidget() || QApplication::activePopupWidget())
        return QStringLiteral(
            "ぬもZelnoriでダイアログかメニューが開いています。閉じてからもう一度取り込んでください。"
            "何も変更していません。");
    const ImportRead read = checkImportText(text, shownName);
    if (!read.error.isEmpty()) return read.error + QStringLiteral("\n何も変更していません。");
    const QString error = replaceDataFiles(read.files);
    // Whatever was written is what the panel shows from now on.
    reloadDataFiles();
    return error;
}

} // namespace core
