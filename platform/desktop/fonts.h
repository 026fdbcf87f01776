#pragma once
// Fonts by the names the windows ask for ("ＭＳ Ｐゴシック", "Arial"), drawn with the families
// installed here.
#include <QFont>
#include <QString>
#include <QStringList>

namespace plat {

// The Japanese Windows font names stand for the IPA fonts from now on.
void installFontSubstitutes();
// The installed family that draws `family`: its substitute when that is installed, the family
// itself when it is, otherwise what fontconfig matches for it (Japanese preferred), and the name
// as given when nothing answers. Each name is looked up once.
QString installedFamily(const QString& family);
// A font of that family at pointSize, asked for by the installed family's name: the toolkit then
// finds it at once instead of searching every font for a family it does not know.
QFont windowsFont(const QString& family, double pointSize);

} // namespace plat
