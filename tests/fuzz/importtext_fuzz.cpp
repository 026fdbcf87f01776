// The text of "zelnori --import" (and of an import handed to the running panel) on arbitrary
// bytes, both ways:
//  - as a text: one the reader accepts holds the settings file and each data file at most
//    once, and exported again it gives the same files, byte for byte; one it refuses gives no
//    file and names a line within the text;
//  - as data files (the bytes cut at "\0\xff\0" into the settings file and pages 1 to 9, in
//    turn): exported and read back, every byte of every file comes back as it was.
#include "core/exchange.h"
#include "fuzzsupport.h"
#include <QSet>

namespace {

bool sameFiles(const std::vector<core::DataFileBytes>& a, const std::vector<core::DataFileBytes>& b) {
    return a == b;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes = fuzz::bytesOf(data, size);
    const QStringList names = core::dataFileNames();

    const core::ImportedText read = core::importText(bytes);
    if (read.ok()) {
        QSet<QString> seen;
        for (const core::DataFileBytes& f : read.files) {
            fuzz::check(names.contains(f.name), "a file of an unknown name");
            fuzz::check(!seen.contains(f.name), "a file read twice");
            seen.insert(f.name);
        }
        fuzz::check(seen.contains(names[0]), "a text without the settings file accepted");
        const core::ImportedText again = core::importText(core::exportText(read.files));
        fuzz::check(again.ok(), "an export of what was read is refused");
        // The export holds the files in their own order.
        std::vector<core::DataFileBytes> inOrder;
        for (const QString& name : names)
            for (const core::DataFileBytes& f : read.files)
                if (f.name == name) inOrder.push_back(f);
        fuzz::check(sameFiles(again.files, inOrder), "what was read, exported, reads back otherwise");
    } else {
        fuzz::check(read.files.empty(), "files from a refused text");
        fuzz::check(read.errorLine >= 1 && read.errorLine <= bytes.count('\n') + 2, "an error on no line");
        fuzz::check(!read.error.isEmpty(), "an error without a reason");
    }

    std::vector<core::DataFileBytes> files;
    const QList<QByteArray> parts = bytes.split('\0');
    // The parts joined again where the separator is not "\0\xff\0".
    QByteArray current;
    QList<QByteArray> cut;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        current += parts[i];
        if (i + 1 == parts.size()) break;
        if (parts[i + 1] == "\xff" && i + 2 < parts.size()) {
            cut << current;
            current.clear();
            ++i;
        } else {
            current += '\0';
        }
    }
    cut << current;
    for (qsizetype i = 0; i < cut.size() && i < names.size(); ++i)
        files.push_back({names[i], cut[i]});
    const core::ImportedText back = core::importText(core::exportText(files));
    fuzz::check(back.ok(), "an export of data files is refused");
    fuzz::check(sameFiles(back.files, files), "data files exported come back otherwise");
    return 0;
}
