/*
 * Picks one field out of separated text and makes a shortcut, passing the third comma field of
 * Sname to plat::CreateShortcut.
 */
#include "roriveda.h"
#include "platform/formats/shortcut.h"

namespace fileops {

QString Parse(const QString& s, int n, const QString& sep) {
    // With an empty separator or n below 1 the whole text is field 1 and there is no other field.
    if (n < 1 || sep.isEmpty()) return n == 1 ? s : QString();
    qsizetype start = 0;
    for (int field = 1; field < n; ++field) {
        const qsizetype at = s.indexOf(sep, start);
        // Too few separators gives "", e.g. Parse("a,b", 3, ",").
        if (at < 0) return {};
        start = at + sep.size();
    }
    const qsizetype end = s.indexOf(sep, start);
    // The field runs to the next separator or the end: Parse("a,b,c", 2, ",") gives "b".
    return end < 0 ? s.mid(start) : s.mid(start, end - start);
}

long SetShortcut(const QString& Sname, const QString& SFname) {
    long result = 0;
    const QString third = Parse(Sname, 3, QStringLiteral(","));
    result = plat::CreateShortcut(Sname, SFname, third);
    return result;
}

} // namespace fileops
