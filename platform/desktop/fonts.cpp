#include "platform/desktop/fonts.h"
#include <QFontDatabase>
#include <QHash>
#include <fontconfig/fontconfig.h>

namespace plat {

namespace {

// What fontconfig draws a family with, for Japanese text; "" when it answers nothing.
QString fontconfigMatch(const QString& family) {
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return {};
    const QByteArray name = family.toUtf8();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.constData()));
    FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    QString found;
    FcChar8* value = nullptr;
    if (match && FcPatternGetString(match, FC_FAMILY, 0, &value) == FcResultMatch)
        found = QString::fromUtf8(reinterpret_cast<const char*>(value));
    if (match) FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    return found;
}

} // namespace

void installFontSubstitutes() {
    QFont::insertSubstitution(QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("IPAPGothic"));
    QFont::insertSubstitution(QStringLiteral("ＭＳ ゴシック"), QStringLiteral("IPAGothic"));
    QFont::insertSubstitution(QStringLiteral("ＭＳ Ｐ明朝"), QStringLiteral("IPAPMincho"));
}

QString installedFamily(const QString& family) {
    static QHash<QString, QString> known;
    const auto it = known.constFind(family);
    if (it != known.constEnd()) return *it;
    // The families as installed, by their own names (QFontDatabase::hasFamily would ask
    // fontconfig to resolve each name as an alias first, which costs as much as a match).
    // The toolkit keeps substitutes in lower case: the installed spelling is looked up.
    static const QStringList families = QFontDatabase::families();
    auto spelled = [](const QString& name) {
        for (const QString& f : families)
            if (f.compare(name, Qt::CaseInsensitive) == 0) return f;
        return QString();
    };
    QString installed = spelled(QFont::substitute(family));
    if (installed.isEmpty()) installed = spelled(family);
    if (installed.isEmpty()) installed = spelled(fontconfigMatch(family));
    if (installed.isEmpty()) installed = family;
    known.insert(family, installed);
    return installed;
}

QFont windowsFont(const QString& family, double pointSize) {
    QFont f;
    f.setFamilies({installedFamily(family)});
    f.setPointSizeF(pointSize);
    return f;
}

} // namespace plat
