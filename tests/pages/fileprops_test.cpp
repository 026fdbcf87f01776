// The texts of the properties dialog: sizes, attributes and dates.
#include "pages/fileprops.h"
#include "support/testenv.h"
#include <gtest/gtest.h>

namespace {

using testenv::u;

TEST(FilePropsText, SizeInBytesKilobytesAndMegabytes) {
    struct Case {
        qint64 bytes;
        const char* text;
    };
    const Case cases[] = {
        {0, " 0ﾊﾞｲﾄ"},
        {512, " 512ﾊﾞｲﾄ"},
        {999, " 999ﾊﾞｲﾄ"},
        {1000, " .98KB ( 1000ﾊﾞｲﾄ)"},        // no zero before the point
        {1029, " 1KB ( 1029ﾊﾞｲﾄ)"},          // 1.0048 rounds to a whole number
        {1536, " 1.5KB ( 1536ﾊﾞｲﾄ)"},        // no trailing zero
        {999999, " 976.56KB ( 999999ﾊﾞｲﾄ)"}, // still kilobytes
        {1000000, " .95MB ( 1000000ﾊﾞｲﾄ)"},  // megabytes from here
        {1572864, " 1.5MB ( 1572864ﾊﾞｲﾄ)"},
        {2097152, " 2MB ( 2097152ﾊﾞｲﾄ)"},
        {5000000000LL, " 4768.37MB ( 5000000000ﾊﾞｲﾄ)"}, // beyond 32 bits
    };
    for (const Case& c : cases)
        EXPECT_EQ(core::sizeText(c.bytes), u(c.text)) << c.bytes;
}

TEST(FilePropsText, AnExactHalfRoundsUp) {
    // 1152 / 1024 = 1.125 exactly; 1030 / 1024 = 1.00586.
    EXPECT_EQ(core::sizeText(1152), u(" 1.13KB ( 1152ﾊﾞｲﾄ)"));
    EXPECT_EQ(core::sizeText(1030), u(" 1.01KB ( 1030ﾊﾞｲﾄ)"));
}

TEST(FilePropsText, AttributeTexts) {
    struct Case {
        int attributes;
        const char* text;
    };
    const Case cases[] = {
        {0, ""},
        {1, "読み取り専用ファイル"},
        {6, "システム・隠しファイル"},
        {7, "読み取り専用・システム・隠しファイル"},
        {16, "フォルダ"},
        {32, "アーカイブファイル"},
        {33, "読み取り専用・アーカイブファイル"},
        {35, "読み取り専用・隠し・アーカイブファイル"},
        {38, "システム・隠し・アーカイブファイル"},
        {39, "読み取り専用・システム・隠し・アーカイブファイル"},
        {48, ""}, // a folder with the archive bit
        {17, ""}, // a read-only folder
        {8, ""},  // a volume label
    };
    for (const Case& c : cases)
        EXPECT_EQ(core::attributeText(c.attributes), u(c.text)) << c.attributes;
}

TEST(FilePropsText, DatesWithTimeAndAtMidnight) {
    EXPECT_EQ(core::dateText(QDateTime(QDate(1998, 4, 1), QTime(9, 5, 7))), "1998/04/01 9:05:07");
    EXPECT_EQ(core::dateText(QDateTime(QDate(2026, 12, 31), QTime(23, 59, 0))), "2026/12/31 23:59:00");
    EXPECT_EQ(core::dateText(QDateTime(QDate(2001, 1, 2), QTime(0, 0))), "2001/01/02");
    EXPECT_EQ(core::dateText(QDateTime()), "");
}

} // namespace
