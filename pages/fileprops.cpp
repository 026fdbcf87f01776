/*
 * Turns a target's size, attribute bits and time into the texts of the properties dialog, using
 * only whole-number arithmetic for the decimals.
 */
#include "fileprops.h"
#include "core/datafiles.h"

namespace core {

QString strHundredths(qint64 hundredths) {
    const bool negative = hundredths < 0;
    const qint64 v = negative ? -hundredths : hundredths;
    const qint64 whole = v / 100;
    const int frac = int(v % 100);
    QString s = negative ? QStringLiteral("-") : QStringLiteral(" ");
    // The whole part is left out only when there is a fraction: -5 gives "-.05", and 0 gives " 0".
    if (whole != 0 || frac == 0) s += QString::number(whole);
    if (frac != 0) {
        QString digits = QStringLiteral("%1").arg(frac, 2, 10, QLatin1Char('0'));
        if (digits.endsWith(u'0')) digits.chop(1);
        s += u'.' + digits;
    }
    return s;
}

namespace {
// bytes / unit to two decimals, halves rounded up, in whole arithmetic.
qint64 hundredthsOf(qint64 bytes, qint64 unit) {
    // Rounds by adding half the unit before dividing: 1000 bytes give (100000 + 512) / 1024 = 98,
    // shown as " .98KB".
    return (bytes * 100 + unit / 2) / unit;
}
} // namespace

QString sizeText(qint64 bytes) {
    const QString exact = Str(bytes) + QStringLiteral("ﾊﾞｲﾄ");
    if (bytes <= 999) return exact;
    if (bytes <= 999999)
        return strHundredths(hundredthsOf(bytes, 1024)) + QStringLiteral("KB (") + exact + u')';
    return strHundredths(hundredthsOf(bytes, 1024 * 1024)) + QStringLiteral("MB (") + exact + u')';
}

QString attributeText(int attributes) {
    if (attributes == 16) return QStringLiteral("フォルダ");
    // Drops the archive bit (32). Any bit left above the low three, the folder bit included, gives
    // no text, so 48 gives "" while 35 gives 読み取り専用・隠し・アーカイブファイル.
    const int dos = attributes & ~32;
    if (dos & ~7) return QString();
    if (dos == 0) return attributes == 32 ? QStringLiteral("アーカイブファイル") : QString();
    // The names in the order Windows gives them: read-only, system, hidden, archive.
    QStringList names;
    if (dos & 1) names << QStringLiteral("読み取り専用");
    if (dos & 4) names << QStringLiteral("システム");
    if (dos & 2) names << QStringLiteral("隠し");
    if (attributes & 32) names << QStringLiteral("アーカイブ");
    return names.join(u'・') + QStringLiteral("ファイル");
}

QString dateText(const QDateTime& when) {
    if (!when.isValid()) return QString();
    const QString date = when.toString(QStringLiteral("yyyy/MM/dd"));
    // Only an exact midnight drops the time; one millisecond past it still prints "0:00:00".
    if (when.time() == QTime(0, 0)) return date;
    return date + u' ' + when.toString(QStringLiteral("H:mm:ss"));
}

} // namespace core
