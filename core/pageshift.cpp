#include "core/pageshift.h"
#include "core/datafiles.h"
#include "core/transfer.h"
#include "platform/filesystem/backups.h"
#include "platform/filesystem/errors.h"
#include "platform/filesystem/files.h"
#include "platform/formats/codepage.h"
#include <vector>

namespace core {

namespace {

constexpr int kAnyFile = plat::vbHidden | plat::vbSystem | plat::vbArchive | plat::vbReadOnly;

bool pageFileExists(const QString& name) {
    return plat::DirExists(name, kAnyFile);
}

} // namespace

QString parkedPageFileName(int n) {
    return QStringLiteral(".") + pageFileName(n) + QStringLiteral(".del");
}

void deletePageFiles(int page, int count, const std::function<void()>& moved, QString* failedFile) {
    plat::backupBeforeWrite();
    const QString parked = parkedPageFileName(page);
    QString current;
    bool isParked = false;
    bool marker = false; // the page had no file: the parked file only marks the deletion
    int done = 0;
    plat::Location parkedAt;
    try {
        // Each file is resolved once, before anything moves; a page file's name is resolved again
        // only as the target of a move, once the move before has freed it.
        std::vector<plat::Location> files; // page, page + 1, ..., count
        // Everything that could stop a move is looked at before anything moves: the files
        // whose content changes must be plain, writable files, and the later ones must exist.
        for (int i = page; i <= count; ++i) {
            current = pageFileName(i);
            files.push_back(plat::resolve(current));
            if (i == page && !plat::DirExists(files.back(), kAnyFile | plat::vbDirectory)) continue;
            const int attr = plat::GetAttr(files.back());
            if (attr & (plat::vbDirectory | plat::vbReadOnly)) plat::raise(plat::ErrPathFileAccess, current);
        }
        current = pageFileName(page);
        parkedAt = plat::resolve(parked);
        if (plat::DirExists(parkedAt, kAnyFile)) { // left over from an earlier run
            plat::Kill(parkedAt);
            parkedAt = plat::resolve(parked);
        }
        if (plat::DirExists(files.front(), kAnyFile)) {
            plat::Name(files.front(), parkedAt);
        } else {
            current = parked;
            plat::writeTextFile(parked, {});
            marker = true;
        }
        isParked = true;
        for (int i = page; i < count; ++i) {
            current = pageFileName(i + 1);
            plat::Name(files[size_t(i + 1 - page)], plat::resolve(pageFileName(i)));
            ++done;
        }
    } catch (const plat::RuntimeError&) {
        for (int j = done - 1; j >= 0; --j) {
            try {
                plat::Name(pageFileName(page + j), pageFileName(page + j + 1));
            } catch (const plat::RuntimeError&) {
            }
        }
        if (isParked) {
            try {
                if (marker)
                    plat::Kill(parked);
                else
                    plat::Name(parked, pageFileName(page));
            } catch (const plat::RuntimeError&) {
            }
        }
        if (failedFile) *failedFile = current;
        throw;
    }
    if (moved) moved();
    // The page is gone; its parked file is only litter now.
    try {
        // Where the page's file was moved, or the marker written.
        plat::Kill(parkedAt);
    } catch (const plat::RuntimeError&) {
    }
}

void finishInterruptedPageDeletion() {
    int page = 0;
    for (int k = 2; k <= MaxPages && page == 0; ++k)
        if (pageFileExists(parkedPageFileName(k))) page = k;
    if (page == 0) return;
    try {
        QStringList settings;
        bool readable = true;
        try {
            settings = plat::readTextFile(SettingsFile);
        } catch (const plat::RuntimeError&) {
            readable = false;
        }
        // The count the settings hold is the one from before the deletion, unless the deletion
        // had saved its own already; without a usable count the highest page file stands in.
        int count = readable && !settings.isEmpty() ? intVal(settings[0]) : 0;
        if (count < 1 || count > MaxPages) {
            count = 0;
            for (int n = 1; n <= MaxPages; ++n)
                if (pageFileExists(pageFileName(n))) count = n;
        }
        int gap = page;
        while (gap <= count && pageFileExists(pageFileName(gap)))
            ++gap;
        if (gap <= count) {
            for (int i = gap; i < count; ++i)
                plat::Name(pageFileName(i + 1), pageFileName(i));
            if (readable && !settings.isEmpty() && intVal(settings[0]) == count) {
                settings[0] = Str(count - 1);
                plat::writeTextFile(SettingsFile, settings);
            }
        }
        plat::Kill(parkedPageFileName(page));
    } catch (const plat::RuntimeError&) {
        // Everything stays as it is; the next start tries again.
    }
}

void recoverInterruptedChanges() {
    // An import cut short comes first: once complete, no page deletion of the old set is left.
    finishInterruptedImport();
    plat::removeStaleSaves(SettingsFile);
    plat::finishKeepingOriginal(SettingsFile, SettingsFile + QStringLiteral(".damaged"));
    for (int n = 1; n <= MaxPages; ++n) {
        plat::removeStaleSaves(pageFileName(n));
        plat::finishKeepingOriginal(pageFileName(n), pageFileName(n) + QStringLiteral(".damaged"));
    }
    finishInterruptedPageDeletion();
}

} // namespace core
