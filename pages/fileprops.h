#pragma once
// The facts the properties and attribute dialogs show about a button's target, and the texts
// the properties dialog makes of them.
#include "core/propinfo.h"
#include <QDateTime>
#include <QString>
#include <optional>

namespace core {

// A number in the Str form extended to two decimals: a leading blank, no zero before the point,
// no trailing zeros after it ("hundredths" 150 -> " 1.5", 98 -> " .98", 200 -> " 2").
QString strHundredths(qint64 hundredths);
// The size line: " 512ﾊﾞｲﾄ", " 1.5KB ( 1536ﾊﾞｲﾄ)", " 2MB ( 2097152ﾊﾞｲﾄ)".
QString sizeText(qint64 bytes);
// The attribute line: the fifteen combinations of read-only, hidden, system and archive, and a
// plain folder; every other value gives "".
QString attributeText(int attributes);
// A date and time as the system writes them: "1998/04/01 9:05:00", the date alone at midnight.
QString dateText(const QDateTime& when);

} // namespace core
