#pragma once
// The data files: number forms, the settings file and the page files, as plain functions.
//
// zns14.ini: nine lines (pages, ask for the extraction folder, width, left edge, colour,
// mouse pointer, launch style, auto-hide, no tooltips). znP<n>.ini: the highest button index
// (or "999" for an empty page), the page name, then four lines per button (target, icon file,
// caption, icon index). Numbers carry a blank where a minus sign would stand.
#include <QString>
#include <QStringList>
#include <vector>

namespace core {

constexpr int EmptyPageMarker = 999;
constexpr int MaxButtons = 999; // indexes 0 to 998: 999 is the empty-page marker
constexpr int MaxPages = 9;
inline const QString SettingsFile = QStringLiteral("zns14.ini");

// " 3", " 0", "-1".
QString Str(long long n);
// Lenient number reading: leading blanks skipped, the longest leading decimal number taken
// (sign, digits, one point, exponent), anything else reads 0. Also "&H" hex as the runtime did.
double Val(const QString& text);
// Val rounded to the nearest integer (halves to even, as the runtime's conversion did) and
// kept within the range of a 32-bit integer.
long long roundVal(const QString& text);
int intVal(const QString& text);

// "znP" + n + ".ini"
QString pageFileName(int n);

struct Settings {
    int pageCount = 1;
    int optExtractDir = 0;
    int width = 1000;          // twips
    int left = 0;              // twips
    long backColor = 0x800000; // &H00800000, dark blue
    int optMouseIcon = 1;      // line 6 as read (pointer value when not 2 or 3)
    int optRunStyle = 1;
    int optAutoHide = 0;
    int optNoTips = 0;
};

// Missing lines read 0, as an empty line does.
Settings parseSettings(const QStringList& lines);
// The settings as startup applies them: missing lines and values outside their range take
// their defaults, pageCountDefault standing in for a page count outside 1 to 9. damaged tells
// whether any did. Ranges: pages 1-9, width 700-1500 twips, colour 0-&HFFFFFF, pointer 0-15,
// launch style 1-3, the three switches 0-1; the left edge takes any value.
Settings checkedSettings(const QStringList& lines, int pageCountDefault, bool* damaged = nullptr);
// Values outside their range are written as their defaults.
QStringList formatSettings(const Settings& s);
// The very first start's settings file: its first line is the bare "0".
bool isFirstStartMarker(const QStringList& lines);

struct ButtonEntry {
    QString path;
    QString iconFile;
    QString caption;
    int iconIndex = 0;
    bool operator==(const ButtonEntry&) const = default;
};

struct PageData {
    QString name;
    std::vector<ButtonEntry> buttons;
    // The file holds other than its first line announces: fewer or more complete entries, an
    // entry cut short, a count out of range. buttons holds every complete entry it holds, up to
    // the 999 a page can show.
    bool damaged = false;
    int announced = 0; // buttons the first line announced; -1 when it is no count
    int held = 0;      // complete entries the file holds
};

// Reads a page file leniently: the name and every complete entry, never more than 999. The
// single line "999" of a page that has not been saved yet is an empty page without a name.
PageData parsePage(const QStringList& lines);
// Line breaks in a value never reach the file: they are left out.
QStringList formatPage(const QString& name, const std::vector<ButtonEntry>& buttons);

// text without its CR and LF characters.
QString withoutLineBreaks(const QString& text);
bool hasLineBreak(const QString& text);

// The first-start files.
QStringList defaultSettingsLines(); // {"0"}
QStringList defaultPageLines();     // {"999", "ページ１"}

} // namespace core
