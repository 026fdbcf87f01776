#pragma once
// Folders read straight from the file system, for walks over a whole drive: each folder is read
// once, entry kinds come from the folder itself, and names are converted only where the caller
// keeps them. A walk never follows a link to a folder and never enters the kernel's own file
// systems (proc, sysfs, devtmpfs, cgroup and the like), which hold no files of the user.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace plat {

class FilePattern;

class FolderScan {
  public:
    // A subfolder as read: its name, and the name as the file system spells it.
    struct Folder {
        QString name;
        QByteArray local;
    };
    enum class State {
        Open,
        Unreadable, // missing, not a folder, or no permission
        Hidden,     // hidden or system, as the folder list tells them
        Excluded,   // one of the kernel's file systems
    };

    // Opens a folder by its Windows path ("C:\" for a drive's root).
    static FolderScan open(const QString& winPath);
    FolderScan(FolderScan&& other) noexcept;
    FolderScan& operator=(FolderScan&& other) noexcept;
    FolderScan(const FolderScan&) = delete;
    FolderScan& operator=(const FolderScan&) = delete;
    ~FolderScan();

    State state() const { return state_; }
    bool isOpen() const { return state_ == State::Open; }

    // Reads the folder once, in directory order: into files the names matching pattern of every
    // entry that is not a folder (a link counts as what it points to, a broken link as a file),
    // and into folders, when it is given, the subfolders (links to folders left out). False when
    // the folder could not be read to its end; what was read is kept.
    bool read(const FilePattern& pattern, QStringList* files, std::vector<Folder>* folders);

    // Opens a subfolder that read listed. Hidden and system folders and the kernel's file
    // systems are not opened (their state tells why).
    FolderScan enter(const Folder& folder) const;

  private:
    struct Dir;
    FolderScan(State state, std::unique_ptr<Dir> dir);
    State state_;
    std::unique_ptr<Dir> dir_;
};

} // namespace plat
