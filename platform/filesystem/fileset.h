#pragma once
// A set of files in one folder replaced as one change: after a kill or a power cut at any
// moment, the folder holds either the whole old set or the whole new one, never a mix.
//
// The new files are written into a hidden folder beside them (".zelnori-set.new") and flushed
// with a list of the names to remove; renaming that folder to ".zelnori-set" is the moment of
// the change. The files then take their names one by one and the listed names go; a start that
// finds ".zelnori-set" completes that, one that finds ".zelnori-set.new" throws it away.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

namespace plat {

struct NamedBytes {
    QString name; // a plain file name in the folder
    QByteArray bytes;
};

// Replaces, in the folder winDir, the files named in `files` by their bytes and removes the
// files named in `remove` (those not there are no error). RuntimeError when the new set could
// not be made whole: then nothing has changed. A failure after the moment of the change (a
// rename refused) also throws; the change is completed by completeFileSet() at the next start.
void replaceFileSet(const QString& winDir, const std::vector<NamedBytes>& files, const QStringList& remove);
// Completes a replacement that a kill cut short after its moment of change, or throws away one
// cut short before it. Does nothing where none was cut short. RuntimeError when a step fails
// (everything stays for the next try).
void completeFileSet(const QString& winDir);

} // namespace plat
