#pragma once
// Files the program keeps only to start faster ($XDG_CACHE_HOME/zelnori, by default
// ~/.cache/zelnori): never the user's data, so a missing or damaged one is simply made again.
// They are read through a mapping and replaced whole, never written in place.
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

namespace plat {

// Host path of a cache file of that name (the folder is made when the file is written).
QString cacheFilePath(const QString& name);

// A cache file mapped for reading. Every read goes through read(), which copies the bytes out and
// fails (false) rather than crash when the file was cut short under the mapping since it was
// opened (the access to a page past the new end is caught).
class MappedFile {
  public:
    MappedFile() = default;
    explicit MappedFile(const QString& hostPath);
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    bool isOpen() const { return data_ != nullptr; }
    std::uint64_t size() const { return size_; }
    // Copies length bytes from offset into out; false when they lie outside the file or cannot be
    // read.
    bool read(std::uint64_t offset, std::uint64_t length, void* out) const;

  private:
    const unsigned char* data_ = nullptr;
    std::uint64_t size_ = 0;
};

// Replaces the cache file with bytes: a new file beside it under a name of its own, then renamed
// over the old one, so that readers (another copy of the program too) see the old
// file or the new one, never a mix. False when it could not be written; nothing is left behind
// then. A cache that cannot be written only costs time.
bool writeCacheFile(const QString& hostPath, const QByteArray& bytes);

} // namespace plat
