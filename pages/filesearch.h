#pragma once
// The file search's walk: every file of a drive whose name matches a pattern, in the order the
// search lists them. No window is needed; the search window drives it through its hooks.
#include <QString>
#include <QStringList>
#include <functional>

namespace core {

// The search covers the root and this many levels of folders beneath it.
constexpr int SearchDepth = 6;

struct SearchHooks {
    // After each of the root's subfolders when there are two or more: 0 after the first, 100
    // after the last (the share of them done, rounded half to even).
    std::function<void(int percent)> progress;
    // Asked before each folder is entered; false ends the walk.
    std::function<bool()> keepGoing;
};

struct SearchResult {
    enum Outcome {
        Finished,
        Stopped,        // keepGoing said no; the hits so far are kept
        RootUnreadable, // the drive's root could not be read at all
        EmptyPattern,   // nothing to look for: the walk did not start
    };
    Outcome outcome = Finished;
    QStringList hits;
};

// Walks root (a drive's root, "C:\") for the files matching pattern (the file list's wildcards,
// without regard to case; hidden and system files included). The hits are full Windows paths:
// the root's files first, then depth first, each folder's files before its subfolders, files and
// folders in the order the list controls show them. Folders down to depth levels below the root
// are read; hidden and system folders, links to folders and the kernel's own file systems are
// not entered, and a folder that cannot be read is passed over.
SearchResult searchFiles(const QString& root, const QString& pattern, int depth = SearchDepth,
                         const SearchHooks& hooks = {});

} // namespace core
