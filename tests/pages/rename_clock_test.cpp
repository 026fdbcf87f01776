// Renaming the page on screen, and the clock strip stepping through the pages.
#include "pages/pagecontroller.h"
#include "pagesfixture.h"
#include <QTest>

namespace {

using pagetest::Entry;
using testenv::sjis;

class RenamePage : public pagetest::PagesTest {};

// After switching to page 2, the rename dialog must name that page in its prompt and offer its
// current name as the default text.
TEST_F(RenamePage, AsksWithTheCurrentName) {
    writeSettings(2);
    writePage(1, "One", {{"a.txt"}});
    writePage(2, "二ページ目");
    start();
    pages::pagesOf(*w).Pchange_Click(2);

    pages::pagesOf(*w).pnchange_Click();
    ASSERT_EQ(env->dialogs.inputs.size(), 1u);
    EXPECT_EQ(env->dialogs.inputs[0].prompt, QStringLiteral("二ページ目の変更名を入力して下さい"));
    EXPECT_EQ(env->dialogs.inputs[0].title, QStringLiteral("ページ名の変更"));
    EXPECT_EQ(env->dialogs.inputs[0].defaultText, QStringLiteral("二ページ目"));
}

TEST_F(RenamePage, CancelAndEmptyAnswerKeepTheName) {
    writeSettings(1);
    writePage(1, "One", {{"a.txt"}});
    start();
    // Answers are used in queue order, one per pnchange_Click: first a cancelled dialog (no
    // value), then an empty string. Neither may change the caption or the menu item.
    env->dialogs.inputAnswers.push_back(std::nullopt);
    env->dialogs.inputAnswers.push_back(QString());

    pages::pagesOf(*w).pnchange_Click();
    pages::pagesOf(*w).pnchange_Click();
    EXPECT_EQ(env->dialogs.inputs.size(), 2u);
    EXPECT_EQ(w->Caption(), QStringLiteral("One"));
    EXPECT_EQ(menuCaption(1), QStringLiteral("One"));
}

TEST_F(RenamePage, NewNameShowsAtOnceAndReachesTheFileAtOnce) {
    writeSettings(2);
    writePage(1, "One", {{"a.txt"}});
    writePage(2, "Two");
    start();
    // The comma and quotes must reach the page file as one plain line. The expected bytes show the
    // name stored exactly as typed, with no quoting.
    const QString name = QStringLiteral("仕事, \"急ぎ\"");
    env->dialogs.inputAnswers.push_back(name);

    pages::pagesOf(*w).pnchange_Click();
    EXPECT_EQ(w->Caption(), name);
    EXPECT_EQ(menuCaption(1), name);
    EXPECT_EQ(menuCaption(2), QStringLiteral("Two"));
    // The file has the new name as soon as the rename is confirmed.
    EXPECT_EQ(pageBytes(1), sjis({" 0", name, "C:\\DATA\\a.txt", "C:\\DATA\\a.txt", "a.txt", " 0"}));

    // Leaving the page saves it again, and the bytes must match what the rename already wrote.
    pages::pagesOf(*w).Pchange_Click(2);
    EXPECT_EQ(pageBytes(1), sjis({" 0", name, "C:\\DATA\\a.txt", "C:\\DATA\\a.txt", "a.txt", " 0"}));
    pages::pagesOf(*w).Pchange_Click(1);
    EXPECT_EQ(w->Caption(), name);
}

TEST_F(RenamePage, PastedLineBreaksAreLeftOutOfTheName) {
    const struct {
        const char* answer;
        const char* name; // nullptr: the old name stays
    } cases[] = {{"Two\nlines", "Twolines"}, {"\r\nfirst\r\n", "first"}, {"\n", nullptr}, {"a\rb", "ab"}};
    writeSettings(2);
    writePage(1, "One", {{"a.txt"}});
    writePage(2, "Two");
    start();
    QString want = QStringLiteral("One");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        env->dialogs.inputAnswers.push_back(QString::fromLatin1(c.answer));
        pages::pagesOf(*w).pnchange_Click();
        if (c.name) want = QString::fromLatin1(c.name);
        EXPECT_EQ(w->Caption(), want);
        EXPECT_EQ(menuCaption(1), want);
        // Switching away and back reloads page 1 from its file. A line break left in the name
        // would shift the button lines, and the count check below would then fail.
        pages::pagesOf(*w).Pchange_Click(2);
        pages::pagesOf(*w).Pchange_Click(1); // the page file still holds the page whole
        EXPECT_EQ(w->Caption(), want);
        EXPECT_EQ(w->store.page().count(), 1);
    }
}

TEST_F(RenamePage, NameOutsideTheCodePageSurvivesASave) {
    writeSettings(2);
    writePage(1, "One", {{"a.txt"}});
    writePage(2, "Two");
    start();
    // The name holds characters outside the page file's code page. After a save and a reload, both
    // the caption and the menu must still show it whole.
    const QString name = QStringLiteral("Ünïcødé ✓ 한국어");
    env->dialogs.inputAnswers.push_back(name);
    pages::pagesOf(*w).pnchange_Click();

    pages::pagesOf(*w).Pchange_Click(2);
    pages::pagesOf(*w).Pchange_Click(1);
    EXPECT_EQ(w->Caption(), name);
    EXPECT_EQ(menuCaption(1), name);
    // The button path still reads correctly, so the name took up exactly one line of the file.
    EXPECT_EQ(w->store.page().path(0), QStringLiteral("C:\\DATA\\a.txt"));
}

// The clock strip: a left press shows the next page, a right press the one before, round the
// ends; with one page neither does anything.
struct ClockCase {
    int pages;
    int button;
    std::vector<int> shown; // pages on screen after each press
};

class ClockStrip : public pagetest::PagesTest, public ::testing::WithParamInterface<ClockCase> {};

// After each press, the page number on screen is recorded. The caption and first path must match
// that number, which shows the page was loaded from its own file.
TEST_P(ClockStrip, StepsThroughThePages) {
    const ClockCase& c = GetParam();
    writeSettings(c.pages);
    for (int n = 1; n <= c.pages; ++n)
        writePage(n, QStringLiteral("P%1").arg(n), {{QStringLiteral("%1.txt").arg(n)}});
    start();
    const QByteArray one = pageBytes(1);
    const QDateTime oneTime = pageTime(1);

    std::vector<int> shown;
    for (size_t i = 0; i < c.shown.size(); ++i) {
        w->Ltime_MouseDown(c.button, 0, 5, 5);
        shown.push_back(w->store.curPage());
        EXPECT_EQ(w->Caption(), QStringLiteral("P%1").arg(w->store.curPage()));
        EXPECT_EQ(w->store.page().path(0), QStringLiteral("C:\\DATA\\%1.txt").arg(w->store.curPage()));
    }
    EXPECT_EQ(shown, c.shown);
    // With a single page a press must not rewrite the file at all: both its bytes and its
    // modification time stay the same.
    if (c.pages == 1) {
        EXPECT_EQ(pageBytes(1), one);
        EXPECT_EQ(pageTime(1), oneTime);
    }
}

// With three pages, button 1 steps 1→2→3→1, wrapping forward, and button 2 steps 1→3→2→1, wrapping
// backward. With one page, both buttons stay on 1.
INSTANTIATE_TEST_SUITE_P(Presses, ClockStrip,
                         ::testing::Values(ClockCase{3, 1, {2, 3, 1}}, ClockCase{3, 2, {3, 2, 1}},
                                           ClockCase{1, 1, {1, 1}}, ClockCase{1, 2, {1, 1}},
                                           ClockCase{2, 1, {2, 1, 2}}));

class ClockStripMouse : public pagetest::PagesTest {};

TEST_F(ClockStripMouse, PressesSwitch) {
    writeSettings(2);
    writePage(1, "P1", {{"1.txt"}});
    writePage(2, "P2");
    start();

    // These are real Qt mouse clicks on the strip widget. The middle button must leave the page
    // where it is.
    QTest::mouseClick(w->Ltime, Qt::LeftButton);
    EXPECT_EQ(w->store.curPage(), 2);
    QTest::mouseClick(w->Ltime, Qt::RightButton);
    EXPECT_EQ(w->store.curPage(), 1);
    QTest::mouseClick(w->Ltime, Qt::MiddleButton);
    EXPECT_EQ(w->store.curPage(), 1);
}

} // namespace
