/*
 * Turns PanelPrefs into the [panel] text of the preferences file and reads such text back.
 * parsePrefs reads every section's lines but takes values only from [panel], where a repeated key
 * keeps its last value. On the first malformed line it returns the defaults with that line's
 * number and its reason.
 */
#include "core/panelprefs.h"
#include <QList>

namespace core {

namespace {
const QByteArray Section = QByteArrayLiteral("[panel]");
}

QByteArray formatPrefs(const PanelPrefs& p) {
    const auto yes = [](bool on) { return on ? QByteArrayLiteral("true") : QByteArrayLiteral("false"); };
    // CR LF, as the data files have it, so that the export holds the file line by line.
    return Section + "\r\nmonitor=" + p.monitor.toUtf8() + "\r\nkeep-edge-free=" + yes(p.keepEdgeFree) +
           "\r\nlocked=" + yes(p.locked) + "\r\n";
}

PrefsRead parsePrefs(const QByteArray& text) {
    PrefsRead r;
    const auto fail = [&r](int line, const QString& why) {
        r.prefs = PanelPrefs{};
        r.errorLine = line;
        r.error = why;
        return r;
    };
    if (QString::fromUtf8(text).toUtf8() != text)
        return fail(1, QStringLiteral("UTF-8 として読めない文字があります。"));
    QList<QByteArray> lines = text.split('\n');
    bool inPanel = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const int lineNo = int(i) + 1;
        QByteArray l = lines[i];
        if (l.endsWith('\r')) l.chop(1);
        l = l.trimmed();
        if (l.isEmpty() || l.startsWith('#') || l.startsWith(';')) continue;
        if (l.startsWith('[')) {
            if (!l.endsWith(']'))
                return fail(lineNo, QStringLiteral("見出しの行が「]」で終わっていません。"));
            inPanel = l == Section;
            continue;
        }
        const qsizetype eq = l.indexOf('=');
        // The name=value form is checked even inside other programs' sections, so a bare word or a
        // line like "=1" (eq 0, an empty name) fails anywhere.
        if (eq <= 0) return fail(lineNo, QStringLiteral("「名前=値」の行ではありません。"));
        if (!inPanel) continue; // another program's section
        const QByteArray key = l.left(eq).trimmed(), value = l.mid(eq + 1).trimmed();
        if (key == "monitor") {
            r.prefs.monitor = QString::fromUtf8(value);
        } else if (key == "keep-edge-free" || key == "locked") {
            if (value != "true" && value != "false")
                return fail(lineNo,
                            QStringLiteral("%1 の値は true か false です。").arg(QString::fromUtf8(key)));
            (key == "locked" ? r.prefs.locked : r.prefs.keepEdgeFree) = value == "true";
        }
    }
    return r;
}

} // namespace core
