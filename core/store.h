#pragma once
// What the user keeps: the page on screen (its buttons and its name), the page count and the
// name of every page, and the settings. The store holds no widgets: the main window shows it,
// the handlers change it, and every change they confirm is written through to the data files
// before the change returns: each change is one operation of the store, which applies its rule,
// writes through and tells its observers.
//
// A page is read whole before anything on screen changes (readPage()); only then is it made the
// page on screen (showPage()). A page file that was damaged or could not be read is never
// written over while the page is unchanged; before its first rewrite the original is kept
// beside it under "znP<n>.ini.damaged"; a settings file that could not be read is kept
// as "zns14.ini.damaged" when the settings are first written.
#include "core/buttonmodel.h"
#include "core/datafiles.h"
#include "core/panelprefs.h"
#include "platform/filesystem/drives.h"
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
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

// A data file that could not be written, with why. unchanged: nothing of the change was kept
// (the page on screen is as it was).
struct SaveFailure {
    QString file; // Windows path
    QString why;
    bool unchanged = false;
};

// Why a button was not added or changed.
enum class Refusal {
    None,
    Duplicate, // the page holds a button with this target already
    PageFull,  // the page holds MaxButtons buttons
    LineBreak, // a name with a line break cannot be kept in the page file
    Locked,    // the buttons are locked: none is added, removed or changed
};

// What a change of the store came to: refused (nothing changed), or made and written through,
// with the files that could not be written.
struct Outcome {
    Refusal refused = Refusal::None;
    std::vector<SaveFailure> failures;
    bool made() const { return refused == Refusal::None; }
    bool saved() const { return made() && failures.empty(); }
};

// What changed, as the store tells its observers. index and other: the buttons concerned.
struct StoreChange {
    enum class Kind {
        PageShown,     // another page (or the same, read again) is on screen
        ButtonAdded,   // index: the new last button
        ButtonRemoved, // index: the button that left; the later ones moved up one place
        ButtonsSwapped,
        ButtonChanged, // target, caption or icon of index
        PageRenamed,   // index: the page whose name changed
        PagesChanged,  // the page count
        SettingsChanged,
        PrefsChanged, // the panel's own choices (monitor, edge kept free, lock)
    };
    Kind kind;
    int index = -1;
    int other = -1;
};

// The target's drive or the folder it lies in cannot be reached now (a drive letter without its
// medium, a share not mounted, a folder that is not there): the button stays, unavailable.
// False for a target that is simply gone from a folder that is there.
bool targetUnreachable(const QString& winPath);
// The same for a target resolved already.
bool targetUnreachable(const plat::Location& target);

// What the user is told of Refusal::Locked, and its title.
QString lockedText();
QString lockedTitle();

// Whether a button for path may be added to a page holding these buttons (line break first,
// then duplicate, then a full page).
Refusal refusalFor(const ButtonModel& page, const QString& path);

class Store {
  public:
    // ---- what it holds, read only ----
    const ButtonModel& page() const { return page_; } // the buttons of the page on screen
    const QString& pageName() const { return pageName_; }
    int curPage() const { return curPage_; }
    int pageCount() const { return pageCount_; }
    // The name of page n (1 to 9) as the page menu names it.
    const QString& pageNameOf(int n) const;
    const Settings& settings() const { return settings_; }

    // The Windows directory that holds the data files ("C:\WINDOWS").
    void setWindowsDir(const QString& winDir) { wdir_ = winDir; }
    QString windowsDir() const { return wdir_; }
    QString filePath(const QString& name) const; // wdir\name

    // Observers are told of each change once it is made (and written through).
    using Observer = std::function<void(const StoreChange&)>;
    void observe(Observer observer) { observers_.push_back(std::move(observer)); }

    // ---- the buttons of the page on screen: each change applies its rule, writes the page
    // and the settings through, and tells the observers ----
    Refusal refusalFor(const QString& path) const {
        return prefs_.locked ? Refusal::Locked : core::refusalFor(page_, path);
    }
    // Refusal::Locked while the buttons are locked: adding, removing, swapping, a new target,
    // caption or icon are refused (a moved or renamed target is not: the button stays as it is).
    Refusal buttonChangeRefusal() const { return prefs_.locked ? Refusal::Locked : Refusal::None; }
    Outcome addButton(const ButtonEntry& e);
    Outcome removeButton(int i);
    Outcome swapButtons(int i, int j);
    // A new target, caption and icon for button i (its own target again counts as a duplicate).
    Outcome retarget(int i, const ButtonEntry& e);
    // Button i's target moved or was renamed: the same button, another path.
    Outcome moveTarget(int i, const QString& path);
    Outcome renameButton(int i, const QString& caption);
    Outcome changeIcon(int i, const QString& iconFile, int iconIndex);

    // ---- pages ----
    // Reads page n's file whole. Changes nothing, on screen or in the store.
    LoadedPage readPage(int n) const;
    // The name line of page n's file, "" when it has none or cannot be read.
    QString readPageName(int n) const;
    // Page n's menu name as read from its file at the start (nothing is written).
    void pageNameRead(int n, const QString& name);
    // Makes a page read by readPage the page on screen: its number, name and buttons. What its
    // file held is remembered, so that an unchanged page is not written again, and a damaged one
    // is not written over until it changes. A page stored as empty brings the panel's width,
    // pointer and launch style back to their defaults. Written through: the settings alone
    // (Later: the start writes once it is done).
    enum class Write { Through, Later };
    Outcome showPage(const LoadedPage& p, Write write = Write::Through);
    // A new page after the last, named as its menu item reads, made the page on screen: its
    // file is made first (a failure marked unchanged: nothing done), the page left is written
    // (a failure: it stays on screen, the new file goes), then the new page with its name.
    Outcome addPage();
    // The page on screen and its menu item take another name.
    Outcome renamePage(const QString& name);
    // The page count drops by one as a page is deleted (its file and those after it are the
    // caller's); only the settings are written.
    Outcome pageDeleted();

    // ---- the settings ----
    // The settings as read at the start; unreadable: the file could not be read, and is not
    // written over while the settings are unchanged.
    void settingsRead(const Settings& s, bool unreadable);
    // The settings take these values (the page count is the store's own). Later: the start
    // and the panel's pinning leave the writing to the next change or the end.
    Outcome setSettings(const Settings& s, Write write = Write::Through);

    // ---- the panel's own choices (core/panelprefs.h), in a file of their own ----
    const PanelPrefs& prefs() const { return prefs_; }
    // Where they are kept (a host path); empty: nowhere (nothing is written).
    void setPrefsFile(const QString& hostPath) { prefsFile_ = hostPath; }
    QString prefsFile() const { return prefsFile_; }
    // Reads them from their file: a missing file gives the defaults; a damaged or unreadable one
    // the defaults too, and is not written over until a choice changes. Returns what was wrong
    // with the file, empty when nothing was. Tells the observers.
    QString readPrefs();
    // Each choice written through to the file whole (or not at all: the choice is then made for
    // this run and the failure returned).
    Outcome choosePanelMonitor(const QString& name); // "" : automatic
    Outcome setKeepEdgeFree(bool on);
    Outcome setLocked(bool on);
    Outcome setPrefs(const PanelPrefs& p);

    // ---- writing ----
    // The lines the data files get now.
    QStringList settingsLines() const;
    QStringList pageLines() const;
    // Writes the settings and the page on screen where they differ from what their files hold
    // (a file that holds the same bytes is left as it is), each on its own, with one flush of
    // the folder. Returns the files that could not be written. After freeze() it writes nothing.
    std::vector<SaveFailure> commit();
    // The same for the settings alone (a page shown, not changed, is not written).
    std::vector<SaveFailure> commitSettings();
    // Writes nothing any more: the program has ended and saved.
    void freeze() { frozen_ = true; }
    bool frozen() const { return frozen_; }
    // ".damaged" kept beside the page file of page n (for the notice).
    static QString keptName(int n);

  private:
    void saveSettings(); // RuntimeError when it cannot be written
    void savePage();     // RuntimeError when it cannot be written
    void tell(StoreChange::Kind kind, int index = -1, int other = -1);
    // Writes through and tells: the end of every change.
    Outcome made(StoreChange::Kind kind, int index = -1, int other = -1);
    // Writes lines to a file that could not be read, its original kept beside it under kept;
    // RuntimeError where one is kept there already.
    static void writeKeepingOriginal(const QString& file, const QString& kept, const QStringList& lines);

    PanelPrefs prefs_;
    QString prefsFile_;
    bool prefsDamaged_ = false; // the file could not be read: kept aside before it is written

    ButtonModel page_;
    QString pageName_;
    int curPage_ = 1;
    int pageCount_ = 1;
    std::array<QString, MaxPages + 1> pageNames_{}; // 1 to 9
    Settings settings_;
    QString wdir_ = QStringLiteral("C:\\WINDOWS");
    bool frozen_ = false;
    std::vector<Observer> observers_;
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
