#pragma once
// The facts the properties and attribute dialogs show about a button's target (propInfo).
#include <QDateTime>
#include <QString>
#include <optional>

namespace core {

struct FileProps {
    QString targetPath;               // the button's target
    QString assocExe;                 // the program that opens it; empty when there is none
    QString iconSource;               // the button's icon file
    QString displayName;              // "フォルダ" for a plain folder, else the button's caption
    QDateTime targetDate;             // last write; invalid when it could not be read
    std::optional<qint64> targetSize; // bytes; none when it could not be read
    std::optional<int> targetAttr;    // DOS attribute word; none when it could not be read
};

} // namespace core
