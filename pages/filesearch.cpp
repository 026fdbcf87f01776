// The walk of the file search.
#include "filesearch.h"
#include "platform/desktop/filelists.h"
#include "platform/filesystem/files.h"
#include "platform/filesystem/folderscan.h"
#include <algorithm>
#include <cmath>

namespace core {

namespace {

using plat::FolderScan;

QString join(const QString& folder, const QString& name) {
    return folder.endsWith(u'\\') ? folder + name : folder + u'\\' + name;
}

void sortFolders(std::vector<FolderScan::Folder>& folders) {
    std::sort(folders.begin(), folders.end(), [](const FolderScan::Folder& a, const FolderScan::Folder& b) {
        return plat::listOrder(a.name, b.name);
    });
}

class Walk {
  public:
    Walk(const plat::FilePattern& pattern, int depth, const SearchHooks& hooks, QStringList& hits)
        : pattern_(pattern), depth_(depth), hooks_(hooks), hits_(hits) {}

    bool stopped() const { return stopped_; }

    // Reads a folder: its matching files become hits; its subfolders are returned when the
    // walk goes below it.
    std::vector<FolderScan::Folder> read(FolderScan& scan, const QString& path, int level) {
        QStringList files;
        std::vector<FolderScan::Folder> folders;
        scan.read(pattern_, &files, level < depth_ ? &folders : nullptr);
        std::sort(files.begin(), files.end(), plat::listOrder);
        for (const QString& f : files)
            hits_ << join(path, f);
        sortFolders(folders);
        return folders;
    }

    // Enters one subfolder of parent and walks everything below it.
    void enter(const FolderScan& parent, const FolderScan::Folder& folder, const QString& parentPath,
               int level) {
        if (!keepGoing()) return;
        FolderScan scan = parent.enter(folder);
        if (!scan.isOpen()) return;
        const QString path = join(parentPath, folder.name);
        for (const FolderScan::Folder& sub : read(scan, path, level)) {
            enter(scan, sub, path, level + 1);
            if (stopped_) return;
        }
    }

  private:
    bool keepGoing() {
        if (!stopped_ && hooks_.keepGoing && !hooks_.keepGoing()) stopped_ = true;
        return !stopped_;
    }

    const plat::FilePattern& pattern_;
    const int depth_;
    const SearchHooks& hooks_;
    QStringList& hits_;
    bool stopped_ = false;
};

} // namespace

SearchResult searchFiles(const QString& root, const QString& pattern, int depth, const SearchHooks& hooks) {
    SearchResult result;
    const plat::FilePattern filter(pattern);
    if (filter.isEmpty()) {
        result.outcome = SearchResult::EmptyPattern;
        return result;
    }
    FolderScan top = FolderScan::open(root);
    if (!top.isOpen()) {
        result.outcome = SearchResult::RootUnreadable;
        return result;
    }
    Walk walk(filter, depth, hooks, result.hits);
    std::vector<FolderScan::Folder> folders = walk.read(top, root, 0);
    // The progress counts the root's subfolders as the folder list shows them: hidden and
    // system ones left out.
    std::erase_if(folders, [&](const FolderScan::Folder& f) {
        return top.enter(f).state() == FolderScan::State::Hidden;
    });
    const int last = int(folders.size()) - 1;
    for (int a = 0; a <= last; ++a) {
        walk.enter(top, folders[size_t(a)], root, 1);
        if (walk.stopped()) break;
        // With a single subfolder there is no share to show: the bar keeps its value.
        if (last > 0 && hooks.progress) {
            const float share = float(a) / float(last);
            hooks.progress(int(std::nearbyint(100.0f * share)));
        }
    }
    if (walk.stopped()) result.outcome = SearchResult::Stopped;
    return result;
}

} // namespace core
