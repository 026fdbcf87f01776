#include "core/store.h"
#include "platform/filesystem/backups.h"
#include "platform/filesystem/drives.h"
#include "platform/filesystem/errors.h"
#include "platform/filesystem/files.h"
#include "platform/formats/codepage.h"

namespace core {

bool targetUnreachable(const QString& winPath) {
    if (winPath.isEmpty()) return false;
    QString full;
    try {
        full = plat::fullPath(winPath);
    } catch (const plat::RuntimeError&) {
        return false;
    }
    if (full.size() < 3 || full[1] != QLatin1Char(':')) return false;
    // A drive letter without its medium: no entry, or a link that leads nowhere.
    if (!plat::driveReady(full[0])) return true;
    const qsizetype cut = full.lastIndexOf(QLatin1Char('\\'));
    if (cut <= 2) return false; // in the drive's root, which is there
    return !plat::FolderExists(full.left(cut));
}

namespace {

// targetUnreachable for a target resolved once: the drive without its medium, or the folder
// it would be in missing.
bool unreachable(const plat::Location& target) {
    if (target.given.isEmpty() || target.found) return false;
    if (!target.driveThere) return true;
    if (target.win.lastIndexOf(QLatin1Char('\\')) <= 2) return false; // in the drive's root, which is there
    return !target.folderThere;
}

} // namespace

QString Store::filePath(const QString& name) const {
    return wdir_ + QLatin1Char('\\') + name;
}

QString Store::keptName(int n) {
    return pageFileName(n) + QStringLiteral(".damaged");
}

LoadedPage Store::readPage(int n) const {
    LoadedPage p;
    p.number = n;
    QStringList lines;
    try {
        lines = plat::readTextFile(filePath(pageFileName(n)));
    } catch (const plat::RuntimeError& e) {
        // A page whose file is gone shows as an empty page without a name; one that is there
        // but cannot be read shows so too, and its file is left alone.
        if (e.number() == plat::ErrFileNotFound || e.number() == plat::ErrPathNotFound)
            p.missing = true;
        else
            p.unreadable = e.text();
        return p;
    }
    const PageData data = parsePage(lines);
    p.name = data.name;
    p.damaged = data.damaged;
    p.announced = data.announced;
    p.held = data.held;
    p.storedEmpty = data.buttons.empty();
    // Hundreds of targets in a handful of folders: each target is resolved once, each drive
    // checked and each folder looked up once.
    plat::ResolveContext lookups;
    p.buttons.reserve(data.buttons.size());
    for (const ButtonEntry& e : data.buttons) {
        const plat::Location target = plat::resolve(e.path, lookups);
        if (!e.path.isEmpty() && plat::DirExists(target, 62)) {
            p.buttons.push_back(e);
            p.unavailable.push_back(false);
        } else if (unreachable(target)) {
            p.buttons.push_back(e);
            p.unavailable.push_back(true);
        } else {
            ++p.dropped; // gone from a folder that is there: dropped without a word
        }
    }
    return p;
}

QString Store::readPageName(int n) const {
    try {
        // The name is the second line: the buttons after it are not read.
        const QStringList lines = plat::readTextFileHead(filePath(pageFileName(n)), 2);
        return lines.size() >= 2 ? lines[1] : QString();
    } catch (const plat::RuntimeError&) {
        return QString(); // a page whose file is gone reads as an empty page without a name
    }
}

void Store::showPage(const LoadedPage& p) {
    curPage = p.number;
    pageName = p.name;
    page.clear();
    for (size_t i = 0; i < p.buttons.size(); ++i)
        page.setEntry(int(i), p.buttons[i]);
    page.btnCount = int(p.buttons.size());
    guard_.reset();
    if (!p.unreadable.isEmpty())
        guard_ = Guard{p.number, pageLines(), false};
    else if (p.damaged)
        guard_ = Guard{p.number, pageLines(), true};
}

void Store::showNewPage(int n, const QString& name) {
    curPage = n;
    pageName = name;
    page.clear();
    guard_.reset();
}

void Store::settingsRead(const Settings& s, bool unreadable) {
    settings = s;
    pageCount = s.pageCount;
    settingsGuard_.reset();
    if (unreadable) settingsGuard_ = settingsLines();
}

QStringList Store::settingsLines() const {
    Settings s = settings;
    s.pageCount = pageCount;
    return formatSettings(s);
}

QStringList Store::pageLines() const {
    return formatPage(pageName, page.entries());
}

void Store::saveSettings() {
    if (frozen_) return;
    plat::backupBeforeWrite();
    // A file that already holds these lines is left as it is (the write compares).
    const QStringList lines = settingsLines();
    if (settingsGuard_) {
        if (*settingsGuard_ == lines) return; // unreadable, and nothing changed
        writeKeepingOriginal(filePath(SettingsFile), filePath(SettingsFile + QStringLiteral(".damaged")),
                             lines);
    } else {
        plat::writeTextFile(filePath(SettingsFile), lines);
    }
    settingsGuard_.reset();
}

void Store::writeKeepingOriginal(const QString& file, const QString& kept, const QStringList& lines) {
    if (!plat::entryExists(file)) {
        plat::writeTextFile(file, lines);
        return;
    }
    // A second name of the original there is what a rewrite cut short by a kill left.
    if (plat::entryExists(kept) && !plat::keptAlready(file, kept))
        throw plat::RuntimeError(plat::ErrFileAlreadyExists,
                                 QStringLiteral("読み込めなかった元のファイルを %1 として残せないため、"
                                                "書き込みません（%1 が既にあります）。")
                                     .arg(kept));
    // What could not be read cannot be copied either: it is kept whole under the kept name (a
    // link, a pipe or a folder as it is), and never written over.
    plat::replaceKeepingOriginal(file, kept, plat::encodeLines(lines));
}

void Store::savePage() {
    if (frozen_) return;
    plat::backupBeforeWrite();
    const QStringList lines = pageLines();
    const QString file = filePath(pageFileName(curPage));
    if (guard_ && guard_->page == curPage) {
        // A damaged or unreadable file stays as it is while the page is unchanged.
        if (lines == guard_->loaded) return;
        // Before its first rewrite the original is kept beside it, once: a later damaged file
        // never replaces the first one kept.
        const QString kept = filePath(keptName(curPage));
        if (!guard_->readable) {
            // Kept and written in one: a write that fails leaves the original where it was, and
            // the next save tries again.
            writeKeepingOriginal(file, kept, lines);
            guard_.reset();
            return;
        }
        if (!plat::entryExists(kept) && plat::DirExists(file, 62)) plat::FileCopyWhole(file, kept);
        guard_.reset();
    }
    plat::writeTextFile(file, lines);
}

std::vector<SaveFailure> Store::commitSettings() {
    std::vector<SaveFailure> failures;
    try {
        saveSettings();
    } catch (const plat::RuntimeError& e) {
        failures.push_back({filePath(SettingsFile), e.text()});
    }
    return failures;
}

std::vector<SaveFailure> Store::commit() {
    std::vector<SaveFailure> failures;
    if (frozen_) return failures;
    // Both files sit in the Windows folder: one flush of it makes both renames last.
    const plat::WriteBatch batch;
    try {
        saveSettings();
    } catch (const plat::RuntimeError& e) {
        failures.push_back({filePath(SettingsFile), e.text()});
    }
    try {
        savePage();
    } catch (const plat::RuntimeError& e) {
        failures.push_back({filePath(pageFileName(curPage)), e.text()});
    }
    return failures;
}

} // namespace core
