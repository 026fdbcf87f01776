// The button table on its own: removing closes the gap and clears the last entry, swapping
// trades whole entries, indexes outside the table change nothing.
#include "core/buttonmodel.h"
#include <gtest/gtest.h>
#include <ostream>

namespace core {
// gtest finds this printer by argument-dependent lookup, so it has to stay in the entry's own
// namespace. A failed comparison then shows an entry as {path, icon file, caption, index}.
void PrintTo(const ButtonEntry& e, std::ostream* os) {
    *os << "{" << e.path.toStdString() << ", " << e.iconFile.toStdString() << ", " << e.caption.toStdString()
        << ", " << e.iconIndex << "}";
}
} // namespace core

namespace {

using core::ButtonEntry;
using core::ButtonModel;

// Every field is built from n, so two entries are equal only when they come from the same n. For
// example, button(2) is {C:\DATA\F2.EXE, C:\ICONS\2.ICO, F2, 2}. That lets a test tell which
// button sits in a slot by comparing it with button(k).
ButtonEntry button(int n) {
    return {QStringLiteral("C:\\DATA\\F%1.EXE").arg(n), QStringLiteral("C:\\ICONS\\%1.ICO").arg(n),
            QStringLiteral("F%1").arg(n), n};
}

// A table of n buttons 0 .. n-1.
ButtonModel table(int n) {
    ButtonModel m;
    for (int i = 0; i < n; ++i)
        m.append(button(i));
    return m;
}

// In "the middle one of five", the buttons are 0..4 and index 2 is removed. That leaves 0, 1, 3, 4
// with a count of 4, entry(4) reads as an empty entry, and the path of F2 is no longer found.
TEST(ButtonModel, RemoveClosesTheGapAndClearsTheLastEntry) {
    struct Case {
        const char* what;
        int count, removed;
        std::vector<int> left; // buttons left, in order
    };
    const Case cases[] = {
        {"the only one", 1, 0, {}},
        {"the middle one of five", 5, 2, {0, 1, 3, 4}},
        {"the first", 5, 0, {1, 2, 3, 4}},
        {"the last", 5, 4, {0, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ButtonModel m = table(c.count);
        ASSERT_TRUE(m.remove(c.removed));
        ASSERT_EQ(m.count(), int(c.left.size()));
        for (size_t i = 0; i < c.left.size(); ++i)
            EXPECT_EQ(m.entry(int(i)), button(c.left[i])) << i;
        // The slot that fell free is empty, so nothing stale is written or found later.
        EXPECT_EQ(m.entry(c.count - 1), ButtonEntry{});
        // After the shift, -1 shows that no copy of the removed path is left in any slot, the
        // freed one included.
        EXPECT_EQ(m.find(button(c.removed).path), -1);
    }
}

TEST(ButtonModel, IndexesOutsideTheTableChangeNothing) {
    const ButtonModel before = table(3);
    // -1 and 3 lie just outside a three-entry table, while 999 and 1000 lie far past it.
    for (int i : {-1, 3, 999, 1000}) {
        // Each index works on its own copy of the table, so a change made by one refused call
        // cannot be hidden by the next.
        ButtonModel m = before;
        EXPECT_FALSE(m.remove(i)) << i;
        EXPECT_FALSE(m.swap(0, i)) << i;
        EXPECT_FALSE(m.swap(i, 1)) << i;
        EXPECT_EQ(m.entries().size(), 3u);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(m.entry(k), button(k));
    }
    ButtonModel empty;
    EXPECT_FALSE(empty.remove(0));
    EXPECT_EQ(empty.count(), 0);
}

TEST(ButtonModel, SwapTradesWholeEntries) {
    ButtonModel m = table(4);
    ASSERT_TRUE(m.swap(0, 3));
    EXPECT_EQ(m.entry(0), button(3));
    EXPECT_EQ(m.entry(3), button(0));
    EXPECT_EQ(m.entry(1), button(1));
    // Swapping an index with itself is accepted and leaves that entry where it was.
    ASSERT_TRUE(m.swap(2, 2));
    EXPECT_EQ(m.entry(2), button(2));
    EXPECT_EQ(m.count(), 4);
}

TEST(ButtonModel, FindIsExactAndClearEmptiesEverything) {
    ButtonModel m = table(3);
    EXPECT_EQ(m.find(QStringLiteral("C:\\DATA\\F1.EXE")), 1);
    // find compares exactly: a path that differs only in case, or only by a trailing blank, is not
    // found.
    EXPECT_EQ(m.find(QStringLiteral("c:\\data\\f1.exe")), -1);
    EXPECT_EQ(m.find(QStringLiteral("C:\\DATA\\F1.EXE ")), -1);
    m.clear();
    EXPECT_EQ(m.count(), 0);
    EXPECT_TRUE(m.entries().empty());
    // After clear, the indexes that held buttons read as empty entries, the same as indexes past
    // the end.
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(m.entry(k), ButtonEntry{});
}

} // namespace
