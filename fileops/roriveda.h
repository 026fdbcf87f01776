#pragma once
// The program's bridge to the companion shortcut library, and its field splitter.
#include <QString>

namespace fileops {

// The n-th field of s (counted from 1), fields separated by sep; empty when s has fewer fields.
// The last field runs to the end of s.
QString Parse(const QString& s, int n, const QString& sep);

// Makes the shortcut Sname pointing at SFname. Returns 0 when no shortcut was made.
long SetShortcut(const QString& Sname, const QString& SFname);

} // namespace fileops
