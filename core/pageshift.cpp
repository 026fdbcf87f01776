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
    QStringList chain;
    for (int i = page; i <= count; ++i)
        chain << pageFileName(i);
    plat::shiftFilesDown(chain, parkedPageFileName(page), moved, failedFile);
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
