#pragma once
// Deleting a page's file: the later page files move down one number by renaming. A deletion
// that a kill cut short is completed at the next start.
//
// The page's own file is parked under ".znP<n>.ini.del" first; it is removed only once the
// later files have moved and the new page count is saved. While it is there, the page files
// from n up hold one gap: below it the files have moved, above it they have not.
#include <QString>
#include <functional>

namespace core {

// ".znP<n>.ini.del"
QString parkedPageFileName(int n);

// Deletes page `page` (2 to count) of `count` pages in the current folder (the Windows
// directory). Every later page file must exist and be a writable file, else nothing moves. On
// a failure every file is put back and RuntimeError is thrown, *failedFile naming the file.
// moved runs once the later files have moved, before the parked file is removed.
void deletePageFiles(int page, int count, const std::function<void()>& moved, QString* failedFile);

// Completes a deletion that a kill cut short, at the start before the settings are read: the
// files above the gap move down and the settings file's page count (its first line) drops by
// one; the parked file goes. Does nothing where no deletion was cut short; a move that fails
// leaves everything for the next start.
void finishInterruptedPageDeletion();

// What the start does about the program's own files after a kill, in the Windows directory
// (the current folder): an import cut short is completed or thrown away, the new files of saves
// cut short go, a folder that a first rewrite was moving to its ".damaged" name gets that name,
// and a cut-short page deletion is completed.
void recoverInterruptedChanges();

} // namespace core
