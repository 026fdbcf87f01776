#pragma once
// What the user keeps: the page on screen (its buttons and its name), the page count and the
// name of every page, and the settings. The store holds no widgets: the main window shows it,
// the handlers change it, and every change they confirm is written through to the data files
// before the handler returns (commit()).
//
// A page is read whole before anything on screen changes (readPage()); only then is it made the
// page on screen (showPage()). A page file that was damaged or could not be read is never
// written over while the page is unchanged; before its first rewrite the original is kept
// beside it under "znP<n>.ini.damaged"; a settings file that could not be read is kept
// as "zns14.ini.damaged" when the settings are first written.
#include "core/buttonmodel.h"
#include "core/datafiles.h"
#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <vector>

namespace core {

// A page as its file holds it, complete, ready to be shown.
struct LoadedPage {
    int number = 0;
    QString name;
    // The buttons to show: targets that are gone from a folder that is there are dropped; a
    // target whose drive or folder cannot be reached now stays, marked in unavailable.
    std::vector<ButtonEntry> buttons;
    std::vector<bool> unavailable; // one per button
    int dropped = 0;               // buttons left out because their target is gone
    bool storedEmpty = true;       // the file holds no buttons (the empty-page marker)
    bool missing = false;          // there is no file
    QString unreadable;            // why the file could not be read; empty when it was
    bool damaged = false;          // the file holds other than it announces
    int announced = 0;             // buttons the first line announced; -1 when it is no count
    int held = 0;                  // complete entries the file holds
};

// A data file that could not be written, with why.
struct SaveFailure {
    QString file; // Windows path
    QString why;
};

// The target's drive or the folder it lies in cannot be reached now (a drive letter without its
// medium, a share not mounted, a folder that is not there): the button stays, unavailable.
// False for a target that is simply gone from a folder that is there.
bool targetUnreachable(const QString& winPath);

class Store {
  public:
    // ---- the page on screen ----
    ButtonModel page; // its buttons
    QString pageName;
    int curPage = 1;

    // ---- the pages ----
    int pageCount = 1;
    std::array<QString, MaxPages + 1> pageNames{}; // 1 to 9, as the page menu names them

    // ---- the settings ----
    Settings settings;

    // The Windows directory that holds the data files ("C:\WINDOWS").
    void setWindowsDir(const QString& winDir) { wdir_ = winDir; }
    QString windowsDir() const { return wdir_; }
    QString filePath(const QString& name) const; // wdir\name

    // Reads page n's file whole. Changes nothing, on screen or in the store.
    LoadedPage readPage(int n) const;
    // The name line of page n's file, "" when it has none or cannot be read.
    QString readPageName(int n) const;
    // Makes a page read by readPage the page on screen: its number, name and buttons. What
    // its file held is remembered, so that an unchanged page is not written again, and a
    // damaged one is not written over until it changes.
    void showPage(const LoadedPage& p);
    // The page on screen is a new, empty page n whose file holds what `held` says.
    void showNewPage(int n, const QString& name);

    // The settings as read at the start; unreadable: the file could not be read, and is not
    // written over while the settings are unchanged.
    void settingsRead(const Settings& s, bool unreadable);

    // The lines the data files get now.
    QStringList settingsLines() const;
    QStringList pageLines() const;

    // Writes the settings and the page on screen where they differ from what their files hold
    // (a file that holds the same bytes is left as it is), each on its own, with one flush of the folder.
    // Returns the files that could not be written. After freeze() it writes nothing.
    std::vector<SaveFailure> commit();
    // The same for the settings alone (a page shown, not changed, is not written).
    std::vector<SaveFailure> commitSettings();
    // Each file on its own, as commit() writes it; RuntimeError when it cannot be written.
    void saveSettings();
    void savePage();
    // Writes nothing any more: the program has ended and saved.
    void freeze() { frozen_ = true; }
    bool frozen() const { return frozen_; }
    // ".damaged" kept beside the page file of page n (for the notice).
    static QString keptName(int n);

  private:
    // Writes lines to a file that could not be read, its original kept beside it under kept;
    // RuntimeError where one is kept there already.
    static void writeKeepingOriginal(const QString& file, const QString& kept, const QStringList& lines);
    QString wdir_ = QStringLiteral("C:\\WINDOWS");
    bool frozen_ = false;
    // The settings file could not be read: its lines as they would be written unchanged.
    std::optional<QStringList> settingsGuard_;
    // The page on screen came from a damaged or unreadable file.
    struct Guard {
        int page = 0;
        QStringList loaded; // the lines of the page as it was loaded
        bool readable = true;
    };
    std::optional<Guard> guard_;
};

} // namespace core
