#pragma once
// The data files as one UTF-8 text, for moving them to another machine or keeping them by hand
// ("zelnori --export FILE", "zelnori --import FILE"). The text holds every file byte for byte:
//
//   ぬもZelnori data 1
//   [zns14.ini]
//   | 1000
//   [znP1.ini utf-8 no-final-line-end]
//   | ページ１
//   % 43 3A 5C 83
//   [end]
//
// Each data file begins with its name in brackets, with the words that say how it is written:
// "utf-8" (it starts with a byte-order mark and its lines are UTF-8; otherwise they are
// Shift-JIS), "no-final-line-end" (its last line has no CR LF), "empty" (it holds no byte).
// Its lines follow, split at CR LF, one per line: "| " and the line's text, or, for a line whose
// bytes are not plain text in its encoding (bytes that are no character, control characters,
// spaces at its end, which editors lose), "%" and its bytes in hexadecimal. "[end]" closes the
// text: a text cut short has none.
//
// After the pages comes "[zelnori.ini]", the panel's own choices (core/panelprefs.h), where the
// user has made any (the file is there); a text without it leaves the choices as they are.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

namespace core {

struct DataFileBytes {
    QString name; // "zns14.ini", "znP1.ini" ... "znP9.ini", "zelnori.ini"
    QByteArray bytes;
    bool operator==(const DataFileBytes&) const = default;
};

// The names of the data files, in the order the text holds them.
QStringList dataFileNames();

QByteArray exportText(const std::vector<DataFileBytes>& files);

struct ImportedText {
    std::vector<DataFileBytes> files;
    int errorLine = 0; // 1-based; 0 when the text is whole and sound
    QString error;     // what is wrong on that line
    bool ok() const { return errorLine == 0; }
};
// Reads an exported text. A text that is damaged or cut short gives no files at all.
ImportedText importText(const QByteArray& text);

} // namespace core
