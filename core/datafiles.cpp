/*
 * Reads and writes the text data files: the settings file, with one value per line, and the page
 * files, with a count line, a name line and four lines for each button. Numbers pass through Str
 * and Val. Str writes non-negative values with a leading space, and Val reads leniently, giving 0
 * for text that is not a number. Settings values outside their ranges are put back to defaults
 * both on reading and on writing. A page is read as far as its complete entries go, and a damaged
 * flag marks any page whose lines do not add up.
 */
#include "datafiles.h"
#include <algorithm>
#include <cmath>
#include <limits>

namespace core {

// Str(5) is " 5" and Str(-5) is "-5".
QString Str(long long n) {
    return n < 0 ? QString::number(n) : QStringLiteral(" ") + QString::number(n);
}

// Skips leading spaces, tabs and ideographic spaces, then reads either a hex number or an optional
// sign, digits, a point and an exponent. It stops at the first character that does not fit, so "
// -12.5e2x" reads -1250.
double Val(const QString& text) {
    int i = 0;
    const int n = int(text.size());
    auto skipBlanks = [&] {
        while (i < n && (text[i] == ' ' || text[i] == '\t' || text[i] == QChar(0x3000)))
            ++i;
    };
    skipBlanks();
    // "&Hff" reads 255 and a bare "&H" reads 0. Digits after the sixteenth are ignored.
    if (i + 1 < n && text[i] == '&' && (text[i + 1] == 'H' || text[i + 1] == 'h')) {
        // Sixteen digits at most, in an unsigned sum that cannot overflow.
        unsigned long long v = 0;
        int digits = 0;
        for (i += 2; i < n && digits < 16; ++i, ++digits) {
            int d = QString("0123456789ABCDEF").indexOf(text[i].toUpper());
            if (d < 0) break;
            v = v * 16 + unsigned(d);
        }
        return double(v);
    }
    QString num;
    if (i < n && (text[i] == '+' || text[i] == '-')) num += text[i++];
    // Blanks may stand between the sign and the digits: "- 3" reads -3.
    skipBlanks();
    bool digits = false;
    // Only ASCII digits count; other digit characters end the number.
    while (i < n && text[i].isDigit() && text[i].unicode() < 128)
        num += text[i++], digits = true;
    if (i < n && text[i] == '.') {
        num += text[i++];
        while (i < n && text[i].isDigit() && text[i].unicode() < 128)
            num += text[i++], digits = true;
    }
    if (!digits) return 0.0;
    // D also starts an exponent, but the exponent is kept only if it has digits: "1d3" reads 1000
    // and "12e" reads 12.
    if (i < n && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
        int j = i + 1;
        QString exp = "e";
        if (j < n && (text[j] == '+' || text[j] == '-')) exp += text[j++];
        bool expDigits = false;
        while (j < n && text[j].isDigit() && text[j].unicode() < 128)
            exp += text[j++], expDigits = true;
        if (expDigits) num += exp;
    }
    bool ok = false;
    double v = num.toDouble(&ok);
    // A value no double can hold, such as 1e999, gives 0.
    return ok && std::isfinite(v) ? v : 0.0;
}

long long roundVal(const QString& text) {
    // 2.5 gives 2 and 3.5 gives 4. A result outside int is clamped, so "1e20" gives 2147483647.
    double v = std::nearbyint(Val(text)); // the default rounding mode rounds halves to even
    if (v > double(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (v < double(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return (long long)v;
}

int intVal(const QString& text) {
    return int(roundVal(text));
}

QString pageFileName(int n) {
    return QStringLiteral("znP%1.ini").arg(n);
}

Settings parseSettings(const QStringList& lines) {
    // A missing line reads as empty text, which Val turns into 0.
    auto line = [&](int i) { return i < lines.size() ? lines[i] : QString(); };
    Settings s;
    s.pageCount = intVal(line(0));
    s.optExtractDir = intVal(line(1));
    s.width = intVal(line(2));
    s.left = intVal(line(3));
    s.backColor = long(roundVal(line(4)));
    s.optMouseIcon = intVal(line(5));
    s.optRunStyle = intVal(line(6));
    s.optAutoHide = intVal(line(7));
    s.optNoTips = intVal(line(8));
    return s;
}

namespace {

bool within(long long v, long long lo, long long hi) {
    return v >= lo && v <= hi;
}

// Puts every value outside its range back to its default; returns how many were.
int repairSettings(Settings& s, int pageCountDefault) {
    const Settings d;
    int repaired = 0;
    auto fix = [&repaired](auto& value, bool ok, auto def) {
        if (ok) return;
        value = def;
        ++repaired;
    };
    // The page-count default itself is clamped into 1 to MaxPages.
    fix(s.pageCount, within(s.pageCount, 1, MaxPages), std::clamp(pageCountDefault, 1, MaxPages));
    fix(s.optExtractDir, within(s.optExtractDir, 0, 1), d.optExtractDir);
    // left has no range check and stays as read.
    fix(s.width, within(s.width, 700, 1500), d.width);
    fix(s.backColor, within(s.backColor, 0, 0xFFFFFF), d.backColor);
    fix(s.optMouseIcon, within(s.optMouseIcon, 0, 15), d.optMouseIcon);
    fix(s.optRunStyle, within(s.optRunStyle, 1, 3), d.optRunStyle);
    fix(s.optAutoHide, within(s.optAutoHide, 0, 1), d.optAutoHide);
    fix(s.optNoTips, within(s.optNoTips, 0, 1), d.optNoTips);
    return repaired;
}

} // namespace

Settings checkedSettings(const QStringList& lines, int pageCountDefault, bool* damaged) {
    // Lines that are not there keep their defaults rather than reading 0.
    QStringList all = lines;
    const QStringList defaults = formatSettings(Settings{});
    for (qsizetype i = all.size(); i < defaults.size(); ++i)
        all << defaults[i];
    Settings s = parseSettings(all);
    // Without this, an empty file would take the page count of Settings{}. Set to 0, it fails the
    // range check and takes pageCountDefault instead.
    if (lines.isEmpty()) s.pageCount = 0; // the default below
    const int repaired = repairSettings(s, pageCountDefault);
    // Example: a full 9-line file whose width reads 50 has that width repaired and is reported
    // damaged.
    if (damaged) *damaged = lines.size() < defaults.size() || repaired > 0;
    return s;
}

QStringList formatSettings(const Settings& settings) {
    Settings s = settings;
    // Repaired here with a page-count default of 1, so a written file carries no value outside its
    // range.
    repairSettings(s, 1);
    return {Str(s.pageCount),    Str(s.optExtractDir), Str(s.width),       Str(s.left),     Str(s.backColor),
            Str(s.optMouseIcon), Str(s.optRunStyle),   Str(s.optAutoHide), Str(s.optNoTips)};
}

// defaultSettingsLines gives exactly this one "0" line, which checkedSettings would read as a page
// count needing repair.
bool isFirstStartMarker(const QStringList& lines) {
    return !lines.isEmpty() && lines[0] == QLatin1String("0");
}

bool hasLineBreak(const QString& text) {
    return text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'));
}

QString withoutLineBreaks(const QString& text) {
    if (!hasLineBreak(text)) return text;
    QString out = text;
    out.remove(QLatin1Char('\r'));
    out.remove(QLatin1Char('\n'));
    return out;
}

PageData parsePage(const QStringList& lines) {
    PageData page;
    if (lines.isEmpty()) {
        page.damaged = true;
        return page;
    }
    const long long h = roundVal(lines[0]);
    if (lines.size() >= 2) page.name = lines[1];
    // Counts only complete 4-line entries. With 11 lines, 2 entries are present and 1 line is left
    // over, so the page is cut short.
    const qsizetype present = lines.size() >= 2 ? (lines.size() - 2) / 4 : 0;
    const bool cutShort = lines.size() > 2 && (lines.size() - 2) % 4 != 0;
    page.held = int(std::min<qsizetype>(present, std::numeric_limits<int>::max()));
    if (h == EmptyPageMarker) {
        // Also the bare "999" of a page not yet saved. Entries after the marker are shown all
        // the same, and the page counts as damaged.
        page.announced = 0;
        page.damaged = present > 0 || cutShort;
    } else {
        // A usable count announces 1 to 999 entries; any other first line still leaves the name
        // and whatever complete entries follow it.
        const bool counted = h >= 0 && h < MaxButtons;
        page.announced = counted ? int(h) + 1 : -1;
        page.damaged = !counted || present != h + 1 || cutShort;
    }
    // However many lines follow, at most MaxButtons entries are read; the icon index goes through
    // intVal, so a non-number gives 0.
    const qsizetype take = std::min<qsizetype>(present, MaxButtons);
    page.buttons.reserve(size_t(take));
    for (qsizetype i = 0; i < take; ++i) {
        const qsizetype at = 2 + 4 * i;
        page.buttons.push_back({lines[at], lines[at + 1], lines[at + 2], intVal(lines[at + 3])});
    }
    return page;
}

QStringList formatPage(const QString& name, const std::vector<ButtonEntry>& buttons) {
    if (buttons.empty()) return {QString::number(EmptyPageMarker), withoutLineBreaks(name)};
    QStringList out;
    out.reserve(qsizetype(2 + 4 * buttons.size()));
    // The first line holds the last index, so 3 buttons write " 2". Every text has its line breaks
    // removed so that each value stays on the one line where parsePage looks for it.
    out << Str((long long)buttons.size() - 1) << withoutLineBreaks(name);
    for (const ButtonEntry& b : buttons)
        out << withoutLineBreaks(b.path) << withoutLineBreaks(b.iconFile) << withoutLineBreaks(b.caption)
            << Str(b.iconIndex);
    return out;
}

QStringList defaultSettingsLines() {
    return {QStringLiteral("0")};
}
QStringList defaultPageLines() {
    return {QStringLiteral("999"), QStringLiteral("ページ１")};
}

} // namespace core
