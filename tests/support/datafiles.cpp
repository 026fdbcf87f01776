/*
 * Turns page and settings data into the bytes of the data files and writes them into a host folder
 * that stands for C:\WINDOWS. pageLines and settingsLines build the lines, sjis encodes them as
 * Shift-JIS with CR LF after each line, and writeSettings and writePage join these steps to
 * writeFile.
 */
#include "datafiles.h"
#include "platform/formats/codepage.h"
#include "testenv.h"
#include <gtest/gtest.h>

namespace testenv {

QByteArray sjis(const QStringList& lines) {
    QByteArray out;
    for (const QString& l : lines) {
        bool ok = false;
        out += plat::toAnsi(l, &ok);
        // A line that fails the conversion is reported, but whatever toAnsi returned is still
        // appended, so the test goes on with the rest.
        EXPECT_TRUE(ok) << "not Shift-JIS: " << l.toStdString();
        out += "\r\n";
    }
    return out;
}

QStringList pageLines(const QString& name, const std::vector<PageButton>& buttons) {
    if (buttons.empty()) return {QStringLiteral("999"), name};
    // Checked for empty first, because size() - 1 would wrap on an empty vector; three buttons
    // give " 2".
    QStringList lines{QStringLiteral(" %1").arg(buttons.size() - 1), name};
    for (const PageButton& b : buttons)
        lines << b.path << b.iconFile << b.caption << b.iconIndex;
    return lines;
}

QStringList settingsLines(int pages, int width, int left, long colour, int pointer, int runStyle,
                          int autoHide, int noTips, int extractDir) {
    // Zero and positive numbers get a leading space and negatives keep their minus: 5 gives " 5",
    // -1 gives "-1".
    auto str = [](long long n) { return n < 0 ? QString::number(n) : " " + QString::number(n); };
    // The file order differs from the parameter order: extractDir is the second line.
    return {str(pages),   str(extractDir), str(width),    str(left),  str(colour),
            str(pointer), str(runStyle),   str(autoHide), str(noTips)};
}

void writeSettings(const QString& windowsHost, const QStringList& lines) {
    writeFile(windowsHost + "/zns14.ini", sjis(lines));
}

void writePage(const QString& windowsHost, int n, const QString& name,
               const std::vector<PageButton>& buttons) {
    writeFile(windowsHost + QStringLiteral("/znP%1.ini").arg(n), sjis(pageLines(name, buttons)));
}

} // namespace testenv
