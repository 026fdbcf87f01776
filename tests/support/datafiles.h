#pragma once
// The data files in C:\WINDOWS as the program writes them, made from lines: the settings
// (zns14.ini) and the pages (znP<n>.ini), in Shift-JIS with every line ended by CR LF. The one
// home of these writers for the unit, page and end-to-end tests.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

namespace testenv {

// The bytes of lines as the data files hold them: Shift-JIS, each line ended by CR LF. A line
// that Shift-JIS cannot hold is a failure of the test that wrote it.
QByteArray sjis(const QStringList& lines);

// One button of a page file.
struct PageButton {
    QString path;
    QString caption;
    QString iconFile;
    QString iconIndex = QStringLiteral(" 0");
};

// Lines of a page file: "999" and the name when it has no buttons, else the highest index and
// the name, then target, icon file, caption and icon index per button.
QStringList pageLines(const QString& name, const std::vector<PageButton>& buttons);

// Nine settings lines: pages, extraction folder, width, left, colour, pointer, launch style,
// auto-hide, no tips (numbers as the program writes them, positive ones after a space).
QStringList settingsLines(int pages, int width = 1000, int left = 0, long colour = 0x800000, int pointer = 1,
                          int runStyle = 1, int autoHide = 0, int noTips = 0, int extractDir = 0);

// Writes zns14.ini or znP<n>.ini into a host folder that stands for C:\WINDOWS.
void writeSettings(const QString& windowsHost, const QStringList& lines);
void writePage(const QString& windowsHost, int n, const QString& name,
               const std::vector<PageButton>& buttons);

} // namespace testenv
