// The fonts the windows ask for by their Windows names are drawn with the same installed families
// the toolkit's own search found for those names, but are asked for by the installed name.
#include "platform/desktop/fonts.h"
#include "support/tools.h"
#include <QFontDatabase>
#include <QFontInfo>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

TEST(Fonts, EachWindowsNameIsDrawnWithTheFamilyTheToolkitWouldHaveFound) {
    if (!QFontDatabase::families().contains(QStringLiteral("IPAPGothic")))
        ZEL_NEED("the IPA fonts (fonts-ipafont-gothic, fonts-ipafont-mincho)");
    plat::installFontSubstitutes();
    struct Case {
        const char* name;
        const char* installed; // "" where it depends on the fonts of the machine
    };
    const Case cases[] = {
        {"ＭＳ Ｐゴシック", "IPAPGothic"},
        {"ＭＳ ゴシック", "IPAGothic"},
        {"ＭＳ Ｐ明朝", "IPAPMincho"},
        {"Arial", ""},
    };
    for (const Case& c : cases) {
        const QString name = QString::fromUtf8(c.name);
        const QFont font = plat::windowsFont(name, 9);
        ASSERT_EQ(font.families().size(), 1) << c.name;
        const QString installed = font.families().first();
        EXPECT_TRUE(QFontDatabase::families().contains(installed))
            << c.name << " -> " << qPrintable(installed);
        if (*c.installed) {
            EXPECT_EQ(installed.toStdString(), c.installed) << c.name;
        }
        // What is drawn is what the name alone, searched by the toolkit, gives.
        EXPECT_EQ(QFontInfo(font).family().toStdString(), QFontInfo(QFont(name, 9)).family().toStdString())
            << c.name;
        EXPECT_DOUBLE_EQ(font.pointSizeF(), 9);
    }
}

TEST(Fonts, ANameNothingHereDrawsStillGetsAnInstalledFamily) {
    const QString installed = plat::installedFamily(QStringLiteral("Zelnori No Such Font"));
    EXPECT_TRUE(QFontDatabase::families().contains(installed)) << qPrintable(installed);
    // Asked again, the same answer.
    EXPECT_EQ(plat::installedFamily(QStringLiteral("Zelnori No Such Font")), installed);
}

} // namespace
