#include "core/store.h"
#include "platform/filesystem/backups.h"
#include "platform/filesystem/drives.h"
#include "platform/filesystem/errors.h"
#include "platform/filesystem/files.h"
#include "platform/formats/codepage.h"
#include <QDir>
#include <QFileInfo>

namespace core {

bool targetUnreachable(const plat::Location& target) {
    if (target.given.isEmpty() || target.found) return false;
    // A drive letter without its medium: no entry, or a link that leads nowhere.
    if (!target.driveThere) return true;
    if (target.win.lastIndexOf(QLatin1Char('\\')) <= 2) return false; // in the drive's root, which is there
    return !target.folderThere;
}

bool targetUnreachable(const QString& winPath) {
    if (winPath.isEmpty()) return false;
    try {
        return targetUnreachable(plat::resolve(winPath));
    } catch (const plat::RuntimeError&) {
        return false;
    }
}

namespace {

// A value of the entry that the page file could not keep on its one line.
bool entryHasLineBreak(const ButtonEntry& e) {
    return hasLineBreak(e.path) || hasLineBreak(e.caption) || hasLineBreak(e.iconFile);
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
        } else if (targetUnreachable(target)) {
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

QString lockedText() {
    return QStringLiteral("ボタンが固定されているため、変更できません。\n"
                          "「ボタンを固定」を外してから操作して下さい");
}

QString lockedTitle() {
    return QStringLiteral("ボタンの固定");
}

Refusal refusalFor(const ButtonModel& page, const QString& path) {
    if (hasLineBreak(path)) return Refusal::LineBreak;
    if (page.find(path) >= 0) return Refusal::Duplicate;
    if (page.count() >= MaxButtons) return Refusal::PageFull;
    return Refusal::None;
}

const QString& Store::pageNameOf(int n) const {
    static const QString none;
    return n >= 1 && n <= MaxPages ? pageNames_[size_t(n)] : none;
}

void Store::tell(StoreChange::Kind kind, int index, int other) {
    const StoreChange change{kind, index, other};
    for (const Observer& o : observers_)
        o(change);
}

Outcome Store::made(StoreChange::Kind kind, int index, int other) {
    Outcome out;
    out.failures = commit();
    tell(kind, index, other);
    return out;
}

Outcome Store::addButton(const ButtonEntry& e) {
    const Refusal r = refusalFor(e.path); // the lock first
    if (r != Refusal::None) return {r, {}};
    if (entryHasLineBreak(e)) return {Refusal::LineBreak, {}};
    page_.append(e);
    return made(StoreChange::Kind::ButtonAdded, page_.count() - 1);
}

Outcome Store::removeButton(int i) {
    if (prefs_.locked) return {Refusal::Locked, {}};
    if (!page_.remove(i)) return {};
    return made(StoreChange::Kind::ButtonRemoved, i);
}

Outcome Store::swapButtons(int i, int j) {
    if (prefs_.locked) return {Refusal::Locked, {}};
    if (!page_.swap(i, j)) return {};
    return made(StoreChange::Kind::ButtonsSwapped, i, j);
}

Outcome Store::retarget(int i, const ButtonEntry& e) {
    if (!page_.valid(i)) return {};
    if (prefs_.locked) return {Refusal::Locked, {}};
    if (entryHasLineBreak(e)) return {Refusal::LineBreak, {}};
    if (page_.find(e.path) >= 0) return {Refusal::Duplicate, {}};
    page_.set(i, e);
    return made(StoreChange::Kind::ButtonChanged, i);
}

Outcome Store::moveTarget(int i, const QString& path) {
    if (!page_.valid(i)) return {};
    if (hasLineBreak(path)) return {Refusal::LineBreak, {}};
    ButtonEntry e = page_.entry(i);
    e.path = path;
    page_.set(i, e);
    return made(StoreChange::Kind::ButtonChanged, i);
}

Outcome Store::renameButton(int i, const QString& caption) {
    if (!page_.valid(i)) return {};
    if (prefs_.locked) return {Refusal::Locked, {}};
    if (hasLineBreak(caption)) return {Refusal::LineBreak, {}};
    ButtonEntry e = page_.entry(i);
    e.caption = caption;
    page_.set(i, e);
    return made(StoreChange::Kind::ButtonChanged, i);
}

Outcome Store::changeIcon(int i, const QString& iconFile, int iconIndex) {
    if (!page_.valid(i)) return {};
    if (prefs_.locked) return {Refusal::Locked, {}};
    if (hasLineBreak(iconFile)) return {Refusal::LineBreak, {}};
    ButtonEntry e = page_.entry(i);
    e.iconFile = iconFile;
    e.iconIndex = iconIndex;
    page_.set(i, e);
    return made(StoreChange::Kind::ButtonChanged, i);
}

void Store::pageNameRead(int n, const QString& name) {
    if (n >= 1 && n <= MaxPages) pageNames_[size_t(n)] = name;
}

Outcome Store::showPage(const LoadedPage& p, Write write) {
    curPage_ = p.number;
    pageName_ = p.name;
    // A page stored as empty keeps the name its menu item has.
    if (!p.storedEmpty) pageNameRead(p.number, p.name);
    page_.assign(p.buttons);
    guard_.reset();
    if (!p.unreadable.isEmpty())
        guard_ = Guard{p.number, pageLines(), false};
    else if (p.damaged)
        guard_ = Guard{p.number, pageLines(), true};
    if (p.storedEmpty) {
        // A page stored as empty starts the panel afresh.
        settings_.width = 1000;
        settings_.optMouseIcon = 1;
        settings_.optRunStyle = 1;
    }
    Outcome out;
    if (write == Write::Through) out.failures = commitSettings();
    tell(StoreChange::Kind::PageShown, p.number);
    return out;
}

Outcome Store::addPage() {
    const int n = pageCount_ + 1;
    if (n > MaxPages) return {};
    // The new page's file first: if it cannot be made, nothing has changed yet.
    const QString file = filePath(pageFileName(n));
    try {
        if (!frozen_) {
            plat::backupBeforeWrite();
            plat::writeTextFile(file, {QString::number(EmptyPageMarker)});
        }
    } catch (const plat::RuntimeError& e) {
        return {Refusal::None, {{file, e.text(), true}}};
    }
    // The page on screen is on disk before it is left; if it cannot be written, it stays.
    Outcome out;
    out.failures = commit();
    if (!out.failures.empty()) {
        try {
            plat::Kill(file);
        } catch (const plat::RuntimeError&) {
        }
        return out;
    }
    pageCount_ = n;
    // The new page is named as its menu item reads, and written so at once.
    curPage_ = n;
    pageName_ = pageNames_[size_t(n)];
    page_.clear();
    guard_.reset();
    out.failures = commit();
    tell(StoreChange::Kind::PagesChanged);
    tell(StoreChange::Kind::PageShown, n);
    return out;
}

Outcome Store::renamePage(const QString& name) {
    if (hasLineBreak(name)) return {Refusal::LineBreak, {}};
    pageName_ = name;
    pageNameRead(curPage_, name);
    return made(StoreChange::Kind::PageRenamed, curPage_);
}

Outcome Store::pageDeleted() {
    if (pageCount_ <= 1) return {};
    pageCount_ -= 1;
    Outcome out;
    out.failures = commitSettings();
    tell(StoreChange::Kind::PagesChanged);
    return out;
}

void Store::settingsRead(const Settings& s, bool unreadable) {
    settings_ = s;
    pageCount_ = s.pageCount;
    settingsGuard_.reset();
    if (unreadable) settingsGuard_ = settingsLines();
}

Outcome Store::setSettings(const Settings& s, Write write) {
    settings_ = s;
    settings_.pageCount = pageCount_;
    Outcome out;
    if (write == Write::Through) out.failures = commitSettings();
    tell(StoreChange::Kind::SettingsChanged);
    return out;
}

QString Store::readPrefs() {
    prefs_ = PanelPrefs{};
    prefsDamaged_ = false;
    QString why;
    if (!prefsFile_.isEmpty() && QFileInfo::exists(prefsFile_)) {
        try {
            const PrefsRead read =
                parsePrefs(plat::readHostFileBytes(prefsFile_, prefsFile_, nullptr, 1 << 20));
            if (read.ok())
                prefs_ = read.prefs;
            else
                why = QStringLiteral("%1 の %2 行目: %3").arg(prefsFile_).arg(read.errorLine).arg(read.error);
        } catch (const plat::RuntimeError& e) {
            why = QStringLiteral("%1 を読めませんでした: %2").arg(prefsFile_, e.text());
        }
    }
    prefsDamaged_ = !why.isEmpty();
    tell(StoreChange::Kind::PrefsChanged);
    return why;
}

Outcome Store::setPrefs(const PanelPrefs& p) {
    if (p == prefs_) return {};
    prefs_ = p;
    Outcome out;
    if (!frozen_ && !prefsFile_.isEmpty()) {
        // Written whole beside its name and renamed over it; a damaged file is replaced only now
        // that a choice has changed.
        try {
            QDir().mkpath(QFileInfo(prefsFile_).absolutePath());
            if (prefsDamaged_) {
                // What could not be read is kept beside it, once, as it was; never over a file
                // kept there before.
                const QString kept = prefsFile_ + QStringLiteral(".damaged");
                plat::replaceHostKeepingOriginal(prefsFile_, kept, prefsFile_, kept, formatPrefs(prefs_));
                prefsDamaged_ = false;
            } else {
                plat::writeHostFileAtomic(prefsFile_, prefsFile_, formatPrefs(prefs_), plat::LinkUse::Follow);
            }
        } catch (const plat::RuntimeError& e) {
            out.failures.push_back({prefsFile_, e.text()});
        }
    }
    tell(StoreChange::Kind::PrefsChanged);
    return out;
}

Outcome Store::choosePanelMonitor(const QString& name) {
    if (hasLineBreak(name)) return {Refusal::LineBreak, {}};
    PanelPrefs p = prefs_;
    p.monitor = name;
    return setPrefs(p);
}

Outcome Store::setKeepEdgeFree(bool on) {
    PanelPrefs p = prefs_;
    p.keepEdgeFree = on;
    return setPrefs(p);
}

Outcome Store::setLocked(bool on) {
    PanelPrefs p = prefs_;
    p.locked = on;
    return setPrefs(p);
}

QStringList Store::settingsLines() const {
    Settings s = settings_;
    s.pageCount = pageCount_;
    return formatSettings(s);
}

QStringList Store::pageLines() const {
    return formatPage(pageName_, page_.entries());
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
    const QString file = filePath(pageFileName(curPage_));
    if (guard_ && guard_->page == curPage_) {
        // A damaged or unreadable file stays as it is while the page is unchanged.
        if (lines == guard_->loaded) return;
        // Before its first rewrite the original is kept beside it, once: a later damaged file
        // never replaces the first one kept.
        const QString kept = filePath(keptName(curPage_));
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
        failures.push_back({filePath(pageFileName(curPage_)), e.text()});
    }
    return failures;
}

} // namespace core
