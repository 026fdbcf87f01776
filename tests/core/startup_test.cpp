// The start of the program on the virtual clock: first-start files, the splash in order, the
// settings, the tool items, page 1 and its vanished targets, the panel's growth, one copy only.
#include "core/cursors.h"
#include "core/splash.h"
#include "corefixture.h"
#include "platform/desktop/instance.h"
#include "platform/desktop/screen.h"
#include "platform/filesystem/drives.h"
#include "platform/filesystem/errors.h"
#include "platform/filesystem/files.h"
#include "platform/formats/codepage.h"
#include "support/storeedit.h"
#include <QApplication>
#include <QFile>
#include <QLockFile>
#include <QPointer>
#include <QWindow>
#include <cmath>
#include <gtest/gtest.h>
#include <iostream>
#include <sys/stat.h>
#include <unistd.h>

using coretest::CoreTest;
using coretest::Entry;
using coretest::sjis;

namespace {

// What the splash shows, sampled whenever its progress is set and at every step of a wait.
struct SplashSample {
    // Text of the splash status label.
    QString status; // Label1
    QString note;   // Label3
    // The progress bar's value, 0 to 100.
    int percent;
    // Not compared by operator==; the tests check it with EXPECT_NEAR.
    double at; // virtual seconds since the start
    bool mainEnabled;
    // True only while the panel has its own cursor set and that cursor is the wait shape.
    bool hourglass;
    // The time is left out so that a whole sequence can be compared with one ASSERT_EQ, and so
    // that repeated samples at later times merge into one.
    bool operator==(const SplashSample& o) const {
        return status == o.status && note == o.note && percent == o.percent && mainEnabled == o.mainEnabled &&
               hourglass == o.hourglass;
    }
};

// Lets gtest print samples in failure messages.
std::ostream& operator<<(std::ostream& os, const SplashSample& s) {
    return os << '{' << s.status.toStdString() << " | " << s.note.toStdString() << " | " << s.percent << "% @"
              << s.at << (s.mainEnabled ? " enabled" : "") << (s.hourglass ? " busy" : "") << '}';
}

// Watches the start through two hooks. An application-wide event filter sees the splash being
// shown and its status label being painted, and the clock's idle hook samples the splash at each
// step of a virtual-clock wait. Samples are also taken whenever the bar's percent is set.
class SplashRecorder : public QObject {
  public:
    // main is a reference to the fixture's unique_ptr rather than a pointer, so it sees the window
    // that start() creates after the recorder is built.
    SplashRecorder(plat::VirtualClock& clock, const std::unique_ptr<core::FileZelnori>& main)
        : clock_(clock), main_(main), t0_(clock.timer()) {
        qApp->installEventFilter(this);
        // Each idle step of the clock happens inside one of the splash's waits, so sampling here
        // records what the splash holds during them.
        clock_.onIdle = [this] {
            sample();
            // Counts the wait steps while a splash exists, by whether the panel timer Timer2 was
            // running.
            if (splash_ && main_) ++(main_->Timer2->isActive() ? waitStepsTicking : waitStepsStill);
        };
    }
    // The recorder lives on a test's stack while the clock and the application outlive it, so both
    // hooks must be removed before it goes.
    ~SplashRecorder() override {
        clock_.onIdle = nullptr;
        qApp->removeEventFilter(this);
    }
    // A sample equal to the last one, time aside, is not added again.
    std::vector<SplashSample> samples; // consecutive repeats merged
    // Stays -1 if the splash is never destroyed.
    double closedAt = -1;              // virtual seconds since the start when the splash went
    int splashes = 0;
    QRect splashGeometry; // when it was shown
    // The native window the splash is transient for, null if it has no native window.
    QWindow* splashOwner = nullptr;
    QWidget* splashParent = nullptr;
    // Faults seen at any sample: the splash greyed or hidden, a label narrower than its text.
    QStringList splashFaults;
    // The status lines as they were painted, consecutive repeats merged.
    QStringList paintedStatus;
    int waitStepsTicking = 0, waitStepsStill = 0; // steps of the splash's waits with the panel timer on/off

  protected:
    // Only watches, never consumes an event.
    bool eventFilter(QObject* o, QEvent* e) override {
        // Paint events on the status label show which texts really reached the screen, as opposed
        // to texts that were only set.
        if (e->type() == QEvent::Paint && splash_ && o == splash_->Label1) {
            const QString t = splash_->Label1->text();
            if (paintedStatus.isEmpty() || paintedStatus.back() != t) paintedStatus << t;
        }
        // A Show of a splash already watched is not counted again, so splashes counts distinct
        // splash widgets.
        if (e->type() == QEvent::Show)
            if (auto* s = qobject_cast<Splash*>(o); s && s != splash_) {
                splash_ = s;
                ++splashes;
                splashGeometry = s->geometry();
                splashOwner = s->windowHandle() ? s->windowHandle()->transientParent() : nullptr;
                splashParent = s->parentWidget();
                // Sampling on each percentSet catches every step of the load even if no paint or
                // wait happens between steps.
                connect(s->SSPanel1, &ProgressPanel::percentSet, this, [this] { sample(); });
                // closedAt is measured from the recorder's construction, like the samples.
                connect(s, &QObject::destroyed, this, [this] { closedAt = clock_.timer() - t0_; });
            }
        // Returning false lets every event go on to its target.
        return false;
    }

  private:
    void sample() {
        // Idle steps before the splash is shown, or after it is destroyed (the QPointer is then
        // null), record nothing.
        if (!splash_) return;
        // mainEnabled and hourglass are false while the panel does not exist yet.
        SplashSample s{splash_->Label1->text(),
                       splash_->Label3->text(),
                       splash_->SSPanel1->percent(),
                       clock_.timer() - t0_,
                       main_ && main_->isEnabled(),
                       main_ && main_->testAttribute(Qt::WA_SetCursor) &&
                           main_->cursor().shape() == Qt::WaitCursor};
        if (samples.empty() || !(samples.back() == s)) samples.push_back(s);
        // A splash that is greyed or hidden is noted at every sample where it is seen.
        if (!splash_->isEnabled() || !splash_->isVisible()) splashFaults << "greyed or hidden";
        // inner is the splash's width less SSPanel2's x. A label counts as cut when its text is
        // wider than the label and its right edge still ends more than 4 px before inner, so it
        // had room to grow. A right edge at inner or beyond counts as past the frame. For example,
        // with inner 300, a too-narrow label whose right edge is at 290 is cut, and one whose
        // right edge is at 300 is past the frame.
        for (FitLabel* l : {splash_->Label1, splash_->Label3}) {
            const int inner = splash_->width() - splash_->SSPanel2->x();
            if (l->width() < l->textWidth(l->text()) && l->geometry().right() < inner - 4)
                splashFaults << "cut: " + l->text();
            if (l->geometry().right() >= inner) splashFaults << "past the frame: " + l->text();
        }
    }

    plat::VirtualClock& clock_;
    const std::unique_ptr<core::FileZelnori>& main_;
    double t0_;
    // QPointer turns null when the splash is destroyed, which stops sample() from touching a
    // deleted widget.
    QPointer<Splash> splash_;
};

// Used as the tolerance for virtual-clock times, which can overshoot a wait by up to one step.
constexpr double Step = 0.051; // one idle step of the virtual clock, and a little

class StartupTest : public CoreTest {
  protected:
    // The splash's waits take no real time here: every change of its texts and bar is painted
    // (a frame of no length), unless a test says otherwise.
    StartupTest() { FramePacer::setFrameInterval(0); }
    // nullopt puts back the pacer's own frame interval for the next test.
    ~StartupTest() override { FramePacer::setFrameInterval(std::nullopt); }
    // The page file a first start writes: the line "999", then the page name.
    QByteArray firstPageBytes() const { return sjis({"999", QStringLiteral("ページ１")}); }
};

// With no files in the home, the start writes both files, opens an empty page with the default
// settings, and shows the splash for two seconds.
TEST_F(StartupTest, FirstStartMakesTheTwoFilesAndAnEmptyPanelNamedPageOne) {
    SplashRecorder rec(env->clock, w);
    ASSERT_TRUE(start());
    // On a first start the settings file holds only the line "0".
    EXPECT_EQ(windowsFileBytes("zns14.ini"), QByteArray("0\r\n"));
    // The same file is checked once as literal bytes and once through sjis(), so both must agree.
    EXPECT_EQ(windowsFileBytes("znP1.ini"), QByteArray("999\r\n\x83\x79\x81\x5B\x83\x57\x82\x50\r\n"));
    EXPECT_EQ(windowsFileBytes("znP1.ini"), firstPageBytes());

    // Width is kept in twips; the widget's pixel width comes from twipsToPx.
    EXPECT_EQ(w->Width(), 1000);
    EXPECT_EQ(w->width(), plat::twipsToPx(1000));
    EXPECT_EQ(w->Left(), 0);
    EXPECT_EQ(w->Top(), 0);
    // The window with its frame fills the screen's height.
    EXPECT_EQ(w->frameGeometry().top(), 0);
    // The test screen is 1024 by 768 pixels, as the centring check below also uses.
    EXPECT_EQ(w->frameGeometry().height(), 768);
    EXPECT_EQ(w->Caption(), QStringLiteral("ページ１"));
    EXPECT_EQ(w->Pchange[1]->text(), QStringLiteral("ページ１"));
    EXPECT_EQ(w->store.pageCount(), 1);
    EXPECT_EQ(w->store.curPage(), 1);
    EXPECT_EQ(w->store.page().count(), 0);
    // btn[0] exists on an empty page but stays hidden.
    EXPECT_TRUE(w->btn[0]->isHidden());
    EXPECT_EQ(w->store.settings().optMouseIcon, 1);
    EXPECT_EQ(w->store.settings().optRunStyle, 1);
    EXPECT_EQ(w->store.settings().optExtractDir, 0);
    EXPECT_EQ(w->store.settings().optAutoHide, 0);
    EXPECT_EQ(w->store.settings().optNoTips, 0);
    EXPECT_EQ(w->BackColor(), 0x800000);
    EXPECT_EQ(w->store.windowsDir(), "C:\\WINDOWS");
    EXPECT_EQ(w->Ltime->width(), w->ScaleWidth());
    EXPECT_EQ(w->main->width(), w->ScaleWidth());
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->isEnabled());
    EXPECT_NE(w->cursor().shape(), Qt::WaitCursor); // the hourglass is gone
    // Timer2 must be running once the start is done, as it already was through the waits.
    EXPECT_TRUE(w->Timer2->isActive());
    // The splash has been destroyed by the end of the start.
    EXPECT_EQ(w->splash(), nullptr);
    EXPECT_TRUE(env->dialogs.messages.empty());

    // The splash: centred, in front of the panel, two seconds, the last one with "Thanks for waiting.".
    ASSERT_EQ(rec.splashes, 1);
    // 4740 by 2580 twips, converted to pixels.
    EXPECT_EQ(rec.splashGeometry.size(), QSize(plat::twipsToPx(4740), plat::twipsToPx(2580)));
    EXPECT_EQ(rec.splashGeometry.topLeft(),
              QPoint((1024 - rec.splashGeometry.width()) / 2, (768 - rec.splashGeometry.height()) / 2));
    // A window of its own that the panel owns, never greyed with it, its labels whole.
    EXPECT_EQ(rec.splashParent, nullptr);
    EXPECT_EQ(rec.splashOwner, w->windowHandle());
    EXPECT_EQ(rec.splashFaults, QStringList());
    // The panel timer runs through both waits.
    EXPECT_GT(rec.waitStepsTicking, 30);
    EXPECT_EQ(rec.waitStepsStill, 0);
    // For an empty page the status shows "Filling Backup". The first sample is taken before the
    // panel is disabled, and the hourglass is on in all three.
    const std::vector<SplashSample> want{
        {"", "Please wait ...", 0, 0, true, true}, // the window is disabled just after
        {"Load in Progress - Filling Backup", "Please wait ...", 0, 0, false, true},
        {"", "Thanks for waiting.", 100, 0, false, true},
    };
    ASSERT_EQ(rec.samples, want);
    // The first sample is at time 0 and "Thanks for waiting." comes after a one-second wait. The
    // splash closes after a second wait of one second, about 2 s from the start.
    EXPECT_NEAR(rec.samples[0].at, 0, 1e-9);
    EXPECT_NEAR(rec.samples[2].at, 1.0, Step);
    EXPECT_NEAR(rec.closedAt, 2.0, 2 * Step);
}

// Each loaded entry shows its caption with its share of the bar, and after the last one there is a
// single one-second wait.
TEST_F(StartupTest, LoadedFirstPageShowsEachCaptionAndItsShareThenWaitsOneSecond) {
    auto entries = targets(4);
    const char* captions[] = {"Alpha", "ベータ", "Gamma, \"3\"", "Delta"};
    for (size_t i = 0; i < 4; ++i)
        entries[i].caption = QString::fromUtf8(captions[i]);
    writeSettings(settings(1, 1200));
    writePage(1, QStringLiteral("仕事"), entries);
    SplashRecorder rec(env->clock, w);
    ASSERT_TRUE(start());

    const QString p = QStringLiteral("Load in Progress - ");
    // The bar gives entry k of n the share k/(n-1): with 4 entries that is 0, 33 (1/3), 67 (2/3)
    // and 100.
    const std::vector<SplashSample> want{
        {"", "Please wait ...", 0, 0, true, true},
        {p + "Alpha", "Please wait ...", 0, 0, false, true},
        {p + QStringLiteral("ベータ"), "Please wait ...", 33, 0, false, true},
        {p + "Gamma, \"3\"", "Please wait ...", 67, 0, false, true},
        {p + "Delta", "Please wait ...", 100, 0, false, true},
        {"", "Thanks for waiting.", 100, 0, false, true},
    };
    ASSERT_EQ(rec.samples, want);
    EXPECT_NEAR(rec.samples.back().at, 0, 1e-9); // no wait before the end
    // Only one wait here, so the splash closes about one second after the start, against two
    // seconds for an empty page.
    EXPECT_NEAR(rec.closedAt, 1.0, 2 * Step);
    // Every step of the load reaches the screen, not only the last.
    for (const char* c : captions)
        EXPECT_TRUE(rec.paintedStatus.contains(p + QString::fromUtf8(c))) << c;
    EXPECT_EQ(rec.splashFaults, QStringList());
    EXPECT_EQ(rec.waitStepsStill, 0);

    EXPECT_EQ(w->store.page().count(), 4);
    EXPECT_TRUE(w->updatesEnabled()); // the panel paints again once the column is full
    EXPECT_EQ(w->store.curPage(), 1);
    EXPECT_EQ(w->Caption(), QStringLiteral("仕事"));
    EXPECT_EQ(w->Pchange[1]->text(), QStringLiteral("仕事"));
    EXPECT_EQ(w->Width(), 1200);
    EXPECT_TRUE(w->isEnabled());
    EXPECT_NE(w->cursor().shape(), Qt::WaitCursor);
    // The back panel is 13 px wider than a button, the table 9 px narrower than the back, and the
    // scroll bar sits at the back's right edge.
    EXPECT_EQ(w->back->width(), w->btn[0]->width() + 13);
    EXPECT_EQ(w->table->width(), w->back->width() - 9);
    EXPECT_EQ(w->VScroll1->x(), w->back->width());
    EXPECT_EQ(w->Ltime->width(), w->ScaleWidth());
    EXPECT_EQ(w->main->width(), w->ScaleWidth());
    for (int k = 0; k < 4; ++k) {
        ASSERT_LT(size_t(k), w->btn.size());
        ASSERT_NE(w->btn[size_t(k)], nullptr);
        EXPECT_TRUE(w->btn[size_t(k)]->isVisible()) << k;
        // Buttons stack down one column, each H below the one before.
        EXPECT_EQ(w->btn[size_t(k)]->y(), w->btn[0]->y() + k * w->H()) << k;
        EXPECT_EQ(w->btn[size_t(k)]->x(), w->btn[0]->x()) << k;
        EXPECT_EQ(w->store.page().caption(k), QString::fromUtf8(captions[k]));
        EXPECT_EQ(w->store.page().path(k), entries[size_t(k)].path);
    }
}

// Within one frame the status line and the bar are painted once, whatever is set on them: each
// caption is still set in turn (what the splash holds when it is painted is the caption being
// loaded then), the paint waits for the frame's end.
TEST_F(StartupTest, TheSplashPaintsItsStatusAtMostOnceAFrame) {
    auto entries = targets(40);
    writeSettings(settings(1));
    writePage(1, QStringLiteral("P"), entries);
    // A frame longer than the whole start.
    FramePacer::setFrameInterval(60000);
    int barPaints = 0;
    SplashRecorder rec(env->clock, w);
    // Counts paint events on any progress bar, through an application-wide filter.
    struct BarWatch : QObject {
        int* paints;
        explicit BarWatch(int* p) : paints(p) {}
        bool eventFilter(QObject* o, QEvent* e) override {
            if (e->type() == QEvent::Paint && qobject_cast<ProgressPanel*>(o)) ++*paints;
            return false;
        }
    } bars(&barPaints);
    // The filter lives on this test's stack, so it is removed as soon as start() returns.
    qApp->installEventFilter(&bars);
    ASSERT_TRUE(start());
    qApp->removeEventFilter(&bars);
    EXPECT_EQ(w->store.page().count(), 40);
    // Every caption was set in turn, with its share.
    QStringList set;
    for (const SplashSample& s : rec.samples)
        if (s.status.startsWith("Load in Progress - F")) set << s.status;
    // All 40 steps are sampled even though they are not painted: samples come from percentSet and
    // from idle steps, not from paints.
    ASSERT_EQ(set.size(), 40);
    for (int k = 0; k < 40; ++k)
        EXPECT_EQ(set[k], "Load in Progress - " + entries[size_t(k)].caption);
    // One paint of each: the one when the splash first showed.
    EXPECT_LE(rec.paintedStatus.size(), 1);
    EXPECT_LE(barPaints, 1);
}

// With a single entry there is no 0 % step: its first load sample already shows 100.
TEST_F(StartupTest, OneButtonPageFillsTheBarAtOnce) {
    writeSettings(settings(1));
    writePage(1, "P", targets(1));
    SplashRecorder rec(env->clock, w);
    ASSERT_TRUE(start());
    ASSERT_GE(rec.samples.size(), 2u);
    EXPECT_EQ(rec.samples[1].status, "Load in Progress - F0");
    EXPECT_EQ(rec.samples[1].percent, 100);
    EXPECT_EQ(w->store.page().count(), 1);
}

// The settings are applied at the start, and a left edge that would put the panel's right edge
// past the screen is moved back so the right edge meets it.
TEST_F(StartupTest, SettingsAreAppliedAndTheLeftEdgeIsPulledBackOntoTheScreen) {
    // The screen is 1024 px wide, at 15 twips a pixel 15360 twips. With width 1200, left 15000
    // becomes 15360 - 1200 = 14160. A right edge exactly on the screen's edge is kept, and a
    // negative left is not changed.
    const int screenTw = 1024 * 15;
    const struct {
        int width, left, wantLeft;
    } cases[] = {
        {1200, 300, 300},
        {1200, 15000, screenTw - 1200},
        {1500, screenTw - 1500, screenTw - 1500}, // right edge on the screen's edge: kept
        {1000, screenTw, screenTw - 1000},
        {700, -300, -300},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " " << c.left);
        freshHome();
        // Three pages, colour 0x123456, pointer 1, run style 3, and the three switches on.
        writeSettings(settings(3, c.width, c.left, 0x123456, 1, 3, 1, 1, 1));
        writePage(1, "One", targets(1));
        writePage(2, QStringLiteral("二ページ"), {});
        writePage(3, "Three", {});
        ASSERT_TRUE(start());
        EXPECT_EQ(w->Width(), c.width);
        EXPECT_EQ(w->Left(), c.wantLeft);
        EXPECT_EQ(w->BackColor(), 0x123456);
        EXPECT_EQ(w->palette().color(QPalette::Window), QColor(0x56, 0x34, 0x12));
        EXPECT_EQ(w->store.pageCount(), 3);
        EXPECT_EQ(w->store.settings().optExtractDir, 1);
        EXPECT_EQ(w->store.settings().optRunStyle, 3);
        EXPECT_EQ(w->store.settings().optAutoHide, 1);
        EXPECT_EQ(w->store.settings().optNoTips, 1);
        EXPECT_EQ(w->Pchange[1]->text(), "One");
        EXPECT_EQ(w->Pchange[2]->text(), QStringLiteral("二ページ"));
        EXPECT_EQ(w->Pchange[3]->text(), "Three");
        // Only three pages exist, so the fourth page item keeps its default text.
        EXPECT_EQ(w->Pchange[4]->text(), QStringLiteral("ページ4")); // beyond the count: untouched
    }
}

// What a settings file that cannot be used whole does at the start: every page file stays, the
// page count follows the page files there are, values take their defaults where needed, and the
// user is told once.
TEST_F(StartupTest, DamagedSettingsKeepEveryPageFile) {
    // Bytes writes c.bytes as the file and Missing writes no file. The other kinds make a file
    // system object or set a mode or attribute that stops, or should not stop, the read.
    enum Kind { Bytes, Missing, LinkLoop, Fifo, NoReadPermission, Hidden, System };
    // The good file as written, also the expected file after the end for the cases that must leave
    // it untouched.
    const QByteArray good = sjis(settings(3, 1200, 0, 0x123456, 1, 2, 0, 1));
    const struct {
        const char* what;
        Kind kind;
        QByteArray bytes;
        int pages; // page files present, pages 1 and 2 with buttons
        bool firstStart;
        int pageCount, width, runStyle; // in effect after the start
        long colour;
        bool told;
        std::optional<QByteArray> after; // the settings file after the end; nullopt: as it was
    } cases[] = {
        {"a good file", Bytes, good, 3, false, 3, 1200, 2, 0x123456, false, good},
        {"missing", Missing, {}, 2, false, 2, 1000, 1, 0x800000, true, sjis(settings(2))},
        {"empty", Bytes, "", 3, false, 3, 1000, 1, 0x800000, true, sjis(settings(3))},
        {"random bytes", Bytes, QByteArray::fromHex("8f3a00ff9a0d0a8120fd7e5c"), 2, false, 2, 1000, 1,
         0x800000, true, sjis(settings(2))},
        {"\" 0\"", Bytes, " 0\r\n", 3, false, 3, 1000, 1, 0x800000, true, sjis(settings(3))},
        {"\"0\" while page 1 holds buttons", Bytes, sjis({"0", " 1", " 1400"}), 2, false, 2, 1400, 1,
         0x800000, true, sjis(settings(2, 1400, 0, 0x800000, 1, 1, 0, 0, 1))},
        {"12 pages and launch style 1000000000", Bytes, sjis(settings(12, 1200, 0, 0x123456, 1, 1000000000)),
         3, false, 3, 1200, 1, 0x123456, true, sjis(settings(3, 1200, 0, 0x123456, 1, 1))},
        {"width and colour outside their range", Bytes, sjis(settings(2, 5000, 0, -5)), 2, false, 2, 1000, 1,
         0x800000, true, sjis(settings(2))},
        {"a link that loops", LinkLoop, {}, 2, false, 2, 1000, 1, 0x800000, true, std::nullopt},
        {"a pipe", Fifo, {}, 2, false, 2, 1000, 1, 0x800000, true, std::nullopt},
        {"no read permission", NoReadPermission, good, 2, false, 2, 1000, 1, 0x800000, true, std::nullopt},
        {"hidden", Hidden, good, 3, false, 3, 1200, 2, 0x123456, false, good},
        {"system", System, good, 3, false, 3, 1200, 2, 0x123456, false, good},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Root can read a file whatever its mode, so this case would not fail its read and is
        // skipped.
        if (c.kind == NoReadPermission && ::geteuid() == 0) {
            std::cout << "case \"" << c.what << "\" skipped: running as root, which reads a file whatever "
                      << "its mode\n";
            continue;
        }
        freshHome();
        std::vector<QByteArray> pages;
        for (int n = 1; n <= c.pages; ++n) {
            // Pages 1 and 2 get one and two buttons, page 3 none. Each file's bytes are kept to
            // check that the end rewrites none of them.
            writePage(n, QStringLiteral("P%1").arg(n), n <= 2 ? targets(n) : std::vector<Entry>{});
            pages.push_back(windowsFileBytes(QStringLiteral("znP%1.ini").arg(n)));
        }
        const QString file = windowsFile("zns14.ini");
        const QByteArray path = QFile::encodeName(file);
        // The link's target is its own name in the same folder, so resolving it loops.
        if (c.kind == LinkLoop) {
            ASSERT_EQ(::symlink("zns14.ini", path.constData()), 0);
        } else if (c.kind == Fifo) {
            ASSERT_EQ(::mkfifo(path.constData(), 0644), 0);
        } else if (c.kind != Missing) {
            writeWindowsFile("zns14.ini", c.bytes);
        }
        // 0200 leaves the owner write permission only, so the file exists but cannot be read.
        if (c.kind == NoReadPermission) ::chmod(path.constData(), 0200);
        if (c.kind == Hidden || c.kind == System) {
            try {
                // SetAttr throws when the file system cannot store the attribute, and the case is
                // then skipped.
                plat::SetAttr("C:\\WINDOWS\\zns14.ini", c.kind == Hidden ? plat::vbHidden : plat::vbSystem);
            } catch (const plat::RuntimeError& e) {
                std::cout << "case \"" << c.what << "\" skipped: no user extended attributes on this file "
                          << "system (" << e.text().toStdString() << ")\n";
                continue;
            }
        }
        ASSERT_TRUE(start());
        EXPECT_EQ(w->store.pageCount(), c.pageCount);
        EXPECT_EQ(w->Width(), c.width);
        EXPECT_EQ(w->store.settings().optRunStyle, c.runStyle);
        EXPECT_EQ(w->BackColor(), c.colour);
        // In every case page 1 comes back as written, whatever happened to the settings.
        EXPECT_EQ(w->Caption(), "P1");
        EXPECT_EQ(w->store.page().count(), 1); // page 1 as it was
        for (int n = 1; n <= c.pages; ++n)
            EXPECT_EQ(w->Pchange[size_t(n)]->text(), QStringLiteral("P%1").arg(n));
        // Exactly one message is shown when the file could not be used whole, and none otherwise.
        ASSERT_EQ(env->dialogs.messages.size(), c.told ? 1u : 0u);
        if (c.told) {
            EXPECT_TRUE(env->dialogs.messages[0].text.contains("C:\\WINDOWS\\zns14.ini"));
            EXPECT_EQ(env->dialogs.messages[0].title, QStringLiteral("設定エラー"));
        }
        // Ending writes the files, and the checks below show what that end wrote.
        w->end_Click();
        EXPECT_EQ(ended, 1);
        for (int n = 1; n <= c.pages; ++n)
            EXPECT_EQ(windowsFileBytes(QStringLiteral("znP%1.ini").arg(n)), pages[size_t(n - 1)]) << n;
        if (c.after) {
            EXPECT_EQ(windowsFileBytes("zns14.ini"), *c.after);
        } else if (c.kind == LinkLoop) {
            EXPECT_TRUE(QFileInfo(file).isSymLink());
        } else if (c.kind == Fifo) {
            struct stat st {};
            ASSERT_EQ(::lstat(path.constData(), &st), 0);
            EXPECT_TRUE(S_ISFIFO(st.st_mode));
        } else {
            ::chmod(path.constData(), 0644);
            EXPECT_EQ(windowsFileBytes("zns14.ini"), c.bytes);
        }
    }
}

// "0" alone with page 1 holding no buttons is taken as a first start: only page 1 counts, even
// though page 2 has a file, nothing is reported, and the file stays "0".
TEST_F(StartupTest, BareZeroWhilePageOneHoldsNoButtonsIsAFirstStart) {
    writeSettings({"0"});
    writePage(1, QStringLiteral("私のページ"), {});
    writePage(2, "Two", targets(1));
    ASSERT_TRUE(start());
    EXPECT_EQ(w->store.pageCount(), 1);
    EXPECT_EQ(w->Caption(), QStringLiteral("私のページ"));
    EXPECT_TRUE(env->dialogs.messages.empty());
    EXPECT_EQ(windowsFileBytes("zns14.ini"), QByteArray("0\r\n"));
}

TEST_F(StartupTest, MousePointerLineSetsEveryButtonsPointer) {
    const struct {
        int line;
        int optMouseIcon;
        int resource; // 0: a standard shape
        Qt::CursorShape shape;
        bool set;
    } cases[] = {
        {0, 1, 0, Qt::ArrowCursor, false},
        {1, 1, 0, Qt::ArrowCursor, true},
        {2, 2, 2, Qt::BitmapCursor, true},
        {3, 3, 3, Qt::BitmapCursor, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        freshHome();
        writeSettings(settings(1, 1000, 0, 0x800000, c.line));
        writePage(1, "P", targets(3));
        ASSERT_TRUE(start());
        EXPECT_EQ(w->store.settings().optMouseIcon, c.optMouseIcon);
        ASSERT_EQ(w->store.page().count(), 3);
        for (int k = 0; k < 3; ++k) {
            const core::PanelButton* b = w->btn[size_t(k)];
            EXPECT_EQ(b->testAttribute(Qt::WA_SetCursor), c.set) << k;
            if (!c.set) continue;
            EXPECT_EQ(b->cursor().shape(), c.shape) << k;
            if (c.resource) {
                EXPECT_EQ(b->cursor().pixmap().toImage(), core::programCursor(c.resource).pixmap().toImage())
                    << k;
            }
        }
    }
    // The two program cursors must differ, or the image checks above could not tell pointers 2 and
    // 3 apart.
    EXPECT_NE(core::programCursor(2).pixmap().toImage(), core::programCursor(3).pixmap().toImage());
}

// A page stored with no entries puts width, pointer and run style back to 1000, 1 and 1, and the
// splash takes 2 s. A page whose entries all vanished keeps the stored settings, and its start
// takes 1 s.
TEST_F(StartupTest, EmptyFirstPageResetsWidthAndPointerAndStyleButVanishedButtonsDoNot) {
    const struct {
        const char* what;
        bool storedEmpty;
        int width, mouse, style;
        double seconds;
    } cases[] = {
        {"stored as empty", true, 1000, 1, 1, 2.0},
        {"every target gone", false, 1300, 2, 3, 1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        freshHome();
        writeSettings(settings(1, 1300, 0, 0x800000, 2, 3));
        if (c.storedEmpty)
            writePage(1, "Leer", {});
        else
            writePage(1, "Leer", {{"C:\\GONE_A.TXT", "A", ""}, {"C:\\GONE_B.TXT", "B", ""}});
        const double t0 = env->clock.timer();
        ASSERT_TRUE(start());
        // The virtual time the whole start took, with room for overshoot in each of its two waits.
        EXPECT_NEAR(env->clock.timer() - t0, c.seconds, 2 * Step);
        EXPECT_EQ(w->Width(), c.width);
        EXPECT_EQ(w->store.settings().optMouseIcon, c.mouse);
        EXPECT_EQ(w->store.settings().optRunStyle, c.style);
        EXPECT_EQ(w->Caption(), "Leer");
        EXPECT_EQ(w->store.page().count(), 0);
        EXPECT_TRUE(w->btn[0]->isHidden());
        // Only the hidden btn[0] exists; no other button was made.
        EXPECT_EQ(w->btn.size(), 1u);
        EXPECT_FALSE(w->VScroll1->isVisible());
        // Writing the page now gives the same form as a freshly made empty page: "999", then the
        // name.
        w->writeThrough();
        EXPECT_EQ(windowsFileBytes("znP1.ini"), sjis({"999", "Leer"}));
    }
}

// Entries whose target is missing, or whose path is empty, are dropped silently, and the next kept
// entry takes the freed slot. The files B, D and .hidden survive, in their order.
TEST_F(StartupTest, MissingTargetsAreDroppedAndTheNextTakesTheirSlot) {
    const QString b = makeTarget("C:\\DATA\\B.TXT");
    const QString d = makeTarget("C:\\DATA\\D");
    const QString hidden = makeTarget("C:\\DATA\\.hidden");
    writeSettings(settings(1, 1100));
    writePage(1, "P",
              {{"C:\\GONE_A.TXT", "A", ""},
               {b, "B", ""},
               {"C:\\GONE_C.TXT", "C", ""},
               {"", "empty path", ""},
               {d, "D", ""},
               {hidden, "H", ""}});
    ASSERT_TRUE(start());
    EXPECT_TRUE(env->dialogs.messages.empty());
    ASSERT_EQ(w->store.page().count(), 3);
    EXPECT_EQ(w->store.page().path(0), b);
    EXPECT_EQ(w->store.page().caption(0), "B");
    EXPECT_EQ(w->store.page().path(1), d);
    EXPECT_EQ(w->store.page().path(2), hidden);
    EXPECT_TRUE(w->btn[0]->isVisible());
    ASSERT_EQ(w->btn.size(), 3u);
    // The kept buttons close up into one column, each H below the one before.
    for (int k = 1; k < 3; ++k) {
        ASSERT_NE(w->btn[size_t(k)], nullptr);
        EXPECT_TRUE(w->btn[size_t(k)]->isVisible());
        EXPECT_EQ(w->btn[size_t(k)]->y(), w->btn[0]->y() + k * w->H());
    }
    EXPECT_EQ(w->Width(), 1100); // a loaded page keeps the width
    // The page file written now holds only the kept entries.
    w->writeThrough();
    EXPECT_EQ(windowsFileBytes("znP1.ini"),
              sjis(coretest::pageLines("P", {{b, "B", ""}, {d, "D", ""}, {hidden, "H", ""}})));
}

TEST_F(StartupTest, FolderTargetsCount) {
    const QString folder = "C:\\DATA\\SUB";
    // Making a file inside the folder is what creates the folder.
    makeTarget(folder + "\\inside.txt");
    writeSettings(settings(1));
    writePage(1, "P", {{folder, "SUB", ""}});
    ASSERT_TRUE(start());
    EXPECT_EQ(w->store.page().count(), 1);
}

// Each tool item is enabled only when its program file is in the Windows folder. Names match
// whatever their letter case, while a folder named like a program and a near name both leave their
// item disabled. The program, file and explorer items stay enabled.
TEST_F(StartupTest, ToolItemsFollowTheProgramsInTheWindowsFolder) {
    for (const char* name : {"calc.exe", "NOTEPAD.EXE", "Pbrush.exe", "dialer.exe"}) {
        writeWindowsFile(QString::fromLatin1(name), "#!/bin/sh\n");
        // Executable permission for the owner is set on each of these four.
        QFile::setPermissions(windowsFile(QString::fromLatin1(name)),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    QDir().mkpath(windowsFile("write.exe")); // a folder is no program
    writeWindowsFile("defrag.ex", "");       // nor a near name
    ASSERT_TRUE(start());
    const struct {
        QAction* item;
        bool enabled;
    } cases[] = {
        {w->MAcalc, true},      {w->MAnotepad, true},  {w->MApbrush, true},    {w->MAdialer, true},
        {w->MAcdplayer, false}, {w->MDdefrag, false},  {w->MDdrvspace, false}, {w->MAmplayer, false},
        {w->MDscandisk, false}, {w->MAtaskman, false}, {w->MAwrite, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.item->isEnabled(), c.enabled) << c.item->text().toStdString();
    for (QAction* other : {w->progman, w->winfile, w->exp})
        EXPECT_TRUE(other->isEnabled()) << other->text().toStdString();
}

// A program file with the hidden attribute leaves its item disabled, while notepad.exe beside it
// enables its own.
TEST_F(StartupTest, HiddenToolProgramLeavesItsItemDisabled) {
    writeWindowsFile("calc.exe", "#!/bin/sh\n");
    writeWindowsFile("notepad.exe", "#!/bin/sh\n");
    try {
        plat::SetAttr("C:\\WINDOWS\\calc.exe", plat::vbHidden);
    } catch (const plat::RuntimeError& e) {
        GTEST_SKIP() << "no user extended attributes here: " << e.text().toStdString();
    }
    // Confirms the attribute was stored before relying on it.
    ASSERT_EQ(plat::GetAttr("C:\\WINDOWS\\calc.exe") & plat::vbHidden, plat::vbHidden);
    ASSERT_TRUE(start());
    EXPECT_FALSE(w->MAcalc->isEnabled());
    EXPECT_TRUE(w->MAnotepad->isEnabled());
}

TEST_F(StartupTest, PanelGrowsOnceTheColumnReachesTheBottom) {
    // A start with no page files measures the layout below the strip and the menu button.
    ASSERT_TRUE(start()); // the layout as it stands before any button
    const int H = w->H();
    // top is where the button area begins: the clock strip's height plus the menu button's.
    const int top = w->Ltime->height() + w->main->height();
    const int minHeight = w->ScaleHeight() - top;
    EXPECT_EQ(w->Ltime->pos(), QPoint(0, 0));
    EXPECT_EQ(w->main->pos(), QPoint(0, w->Ltime->height()));
    EXPECT_EQ(w->back->y(), top);
    EXPECT_EQ(w->back->height(), minHeight);
    EXPECT_EQ(w->VScroll1->y(), top);
    EXPECT_EQ(w->VScroll1->height(), minHeight);
    EXPECT_EQ(w->table->height(), minHeight);
    EXPECT_EQ(w->panelMinHeight, minHeight);
    EXPECT_FALSE(w->VScroll1->isVisible());
    EXPECT_EQ(w->VScroll1->maximum(), 0);
    // The first button whose slot reaches the bottom: H * (k + 1) >= the height below the strip.
    const int firstOver = (minHeight + H - 1) / H; // count of buttons at which the bar appears
    // The measuring window is destroyed so each case below starts its own.
    w.reset();

    const struct {
        int buttons;
        int overflow; // in buttons
    } cases[] = {{firstOver - 1, 0}, {firstOver, 1}, {firstOver + 2, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.buttons);
        freshHome();
        writeSettings(settings(1));
        writePage(1, "P", targets(c.buttons));
        ASSERT_TRUE(start());
        ASSERT_EQ(w->store.page().count(), c.buttons);
        EXPECT_EQ(w->VScroll1->isVisible(), c.overflow > 0);
        // The scroll range and the back panel both grow by one H per overflowing button, and
        // nothing is scrolled at the start.
        EXPECT_EQ(w->VScroll1->maximum(), c.overflow * H);
        EXPECT_EQ(w->back->height(), minHeight + c.overflow * H);
        EXPECT_EQ(w->table->height(), w->back->height());
        EXPECT_EQ(w->panelMinHeight, minHeight);
        EXPECT_EQ(w->VScroll1->value(), 0);
        EXPECT_EQ(w->table->y(), 0);
    }
}

// The scroll range follows the buttons kept after dropping, not the entries in the file.
TEST_F(StartupTest, DroppedButtonsLeaveNoScrollRangeBehind) {
    ASSERT_TRUE(start());
    const int H = w->H();
    const int minHeight = w->panelMinHeight;
    const int firstOver = (minHeight + H - 1) / H; // buttons at which the bar appears
    // Clears the measuring start's files. Each case clears the home again, since start() left a
    // window and files behind.
    freshHome();
    const struct {
        const char* what;
        int entries;
        std::vector<int> missing;
    } cases[] = {
        {"one dropped where the column overflows", firstOver + 4, {firstOver + 1}},
        {"two dropped early, one where it overflows", firstOver + 6, {1, 2, firstOver + 3}},
        {"three dropped early, two at the end", firstOver + 6, {1, 2, 3, firstOver + 4, firstOver + 5}},
        {"dropped ones bring the column back into the window", firstOver + 1, {5, 6}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        freshHome();
        auto entries = targets(c.entries);
        for (int m : c.missing)
            entries[size_t(m)].path = QStringLiteral("C:\\GONE_%1.TXT").arg(m);
        writeSettings(settings(1));
        writePage(1, "P", entries);
        ASSERT_TRUE(start());
        const int kept = c.entries - int(c.missing.size());
        ASSERT_EQ(w->store.page().count(), kept);
        // Same rule as in the test above, on the kept count. With firstOver + 1 entries and 2
        // dropped, firstOver - 1 are kept and the overflow is max(0, 0) = 0.
        const int overflow = std::max(0, kept - firstOver + 1);
        EXPECT_EQ(w->VScroll1->maximum(), overflow * H);
        EXPECT_EQ(w->VScroll1->isVisible(), overflow > 0);
        EXPECT_EQ(w->back->height(), minHeight + overflow * H);
        EXPECT_EQ(w->table->height(), w->back->height());
    }
}

TEST_F(StartupTest, WaitRunsEventsUntilTheTimeHasPassedAlsoOverMidnight) {
    const struct {
        double start, seconds;
    } cases[] = {{12 * 3600.0, 1}, {86399.5, 1}, {86399.99, 0.5}, {100, 0}, {100, 2.5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " + " << c.seconds);
        env->clock.set(c.start);
        bool ran = false;
        // The queued call runs only if Wait processes events.
        QMetaObject::invokeMethod(
            qApp, [&ran] { ran = true; }, Qt::QueuedConnection);
        core::Wait(c.seconds);
        EXPECT_TRUE(ran);
        double passed = env->clock.timer() - c.start;
        // A negative difference means the clock passed midnight, so a full day is added back.
        if (passed < 0) passed += 86400;
        EXPECT_GE(passed, c.seconds - 1e-9);
        // Wait stops within one idle step after the time has passed.
        EXPECT_LT(passed, c.seconds + Step);
    }
}

// A close while the splash is up waits for the start: what is written at the end is what was read.
TEST_F(StartupTest, EndAskedForDuringTheStartFollowsIt) {
    const struct {
        const char* what;
        bool close, fromOutside;
    } cases[] = {
        {"the window closed", true, false},
        {"a signal", false, true},
        {"both", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        freshHome();
        writeSettings(settings(2, 1200));
        writePage(1, QStringLiteral("一"), targets(3));
        writePage(2, "Two", {});
        const QByteArray page1 = windowsFileBytes("znP1.ini");
        // The window is made without starting it, so the idle hook can be set before Form_Load
        // runs.
        makeWindow();
        bool asked = false;
        // At the first idle step with the splash showing, the end is asked for once: by a close,
        // by an outside unload, or by both.
        env->clock.onIdle = [&] {
            if (asked || !w->splash()) return;
            asked = true;
            if (c.close) w->close();
            if (c.fromOutside) w->Form_Unload(false);
            // The request is held: ended stays 0 until the start is done.
            EXPECT_EQ(ended, 0); // nothing ends before the start is complete
        };
        EXPECT_TRUE(w->Form_Load());
        env->clock.onIdle = nullptr;
        EXPECT_TRUE(asked);
        // After Form_Load returns the held end has run, exactly once even when both ways asked for
        // it.
        EXPECT_TRUE(w->hasEnded());
        EXPECT_EQ(ended, 1);
        EXPECT_EQ(w->store.page().count(), 3);
        EXPECT_EQ(windowsFileBytes("znP1.ini"), page1);
        // The files written at that end hold exactly the settings and the page as read.
        EXPECT_EQ(windowsFileBytes("zns14.ini"), sjis(settings(2, 1200)));
        EXPECT_TRUE(env->dialogs.messages.empty());
        // The lock is free for the next copy, and an end asked for again still ends.
        QLockFile next(plat::dataHome() + "/zelnori.lock");
        EXPECT_TRUE(next.tryLock(0));
        // A second outside unload still runs the end, and ended becomes 2.
        w->Form_Unload(false);
        EXPECT_EQ(ended, 2);
    }
}

// Errors the start cannot get past are shown with the file and the reason, and the program ends
// with a status that says so.
TEST_F(StartupTest, AStartThatCannotGoOnSaysWhyAndFails) {
    // Each kind makes the start fail: a folder where the settings file should be, a Windows folder
    // that cannot be written while the file is missing, or a data home that cannot be written.
    enum Kind { SettingsFolder, ReadOnlyWindows, ReadOnlyDataHome };
    const struct {
        const char* what;
        Kind kind;
        const char* mentions;
    } cases[] = {
        {"zns14.ini is a folder", SettingsFolder, "C:\\WINDOWS\\zns14.ini"},
        {"read-only C:\\WINDOWS without zns14.ini", ReadOnlyWindows, "zns14.ini"},
        {"a data home that cannot be written", ReadOnlyDataHome, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        freshHome();
        std::unique_ptr<testenv::ReadOnlyFolder> locked;
        if (c.kind == SettingsFolder) {
            ASSERT_TRUE(QDir().mkpath(windowsFile("zns14.ini")));
        }
        // The folder stays unwritable until locked is reset.
        if (c.kind == ReadOnlyWindows) locked = std::make_unique<testenv::ReadOnlyFolder>(env->windowsHost());
        if (c.kind == ReadOnlyDataHome) locked = std::make_unique<testenv::ReadOnlyFolder>(env->home());
        // When neither the mode nor the immutable flag makes the folder unwritable, the case is
        // skipped.
        if (locked && !locked->effective()) {
            std::cout << "case \"" << c.what << "\" skipped: cannot make a folder unwritable here, neither "
                      << "by its mode nor (as root) by the immutable flag\n";
            continue;
        }
        makeWindow();
        // Form_Load returns false with a nonzero exit code, without running the normal end and
        // without leaving a splash or a visible panel.
        EXPECT_FALSE(w->Form_Load());
        EXPECT_NE(w->exitCode(), 0);
        EXPECT_EQ(ended, 0);
        EXPECT_EQ(w->splash(), nullptr);
        EXPECT_FALSE(w->isVisible());
        ASSERT_EQ(env->dialogs.messages.size(), 1u);
        const auto& m = env->dialogs.messages[0];
        EXPECT_EQ(m.title, QStringLiteral("起動エラー"));
        // The mask keeps the icon bits of the message style, which must be vbCritical.
        EXPECT_EQ(m.style & 0xF0, plat::vbCritical);
        EXPECT_TRUE(m.text.contains(QString::fromLatin1(c.mentions))) << m.text.toStdString();
        if (c.kind == ReadOnlyDataHome) {
            // For the data home case the message must also name the home folder.
            EXPECT_TRUE(m.text.contains(env->home())) << m.text.toStdString();
        }
        // Makes the folder writable again before the start that follows.
        locked.reset();
        // Nothing was taken: once the cause is gone the next start goes ahead.
        if (c.kind == SettingsFolder) QDir(windowsFile("zns14.ini")).removeRecursively();
        w.reset();
        env->dialogs.messages.clear();
        EXPECT_TRUE(start());
    }
}

// Files named as a dot, then a settings or page file name, then a dot and six letters or digits,
// are removed at the start even for a page that does not exist. A suffix of another length, a
// ".del" suffix, no leading dot, another base name, or a hyphen in the suffix keeps the file, and
// so does a folder of that form.
TEST_F(StartupTest, NewFilesOfSavesCutShortAreRemovedAtTheStart) {
    writeSettings(settings(1));
    writePage(1, "P", targets(1));
    const char* stale[] = {".zns14.ini.a1B2c3", ".znP1.ini.XyZ789", ".znP9.ini.000000"};
    const char* kept[] = {".zns14.ini.toolong7", ".znP1.ini.del", "zns14.ini.a1B2c3", ".other.ini.a1B2c3",
                          ".znP1.ini.ab-d3f"};
    for (const char* n : stale)
        writeWindowsFile(QString::fromLatin1(n), "half");
    for (const char* n : kept)
        writeWindowsFile(QString::fromLatin1(n), "mine");
    ASSERT_TRUE(QDir().mkpath(windowsFile(".znP2.ini.FOLDER")));
    ASSERT_TRUE(start());
    for (const char* n : stale)
        EXPECT_FALSE(QFileInfo::exists(windowsFile(QString::fromLatin1(n)))) << n;
    for (const char* n : kept)
        EXPECT_TRUE(QFileInfo::exists(windowsFile(QString::fromLatin1(n)))) << n;
    EXPECT_TRUE(QFileInfo(windowsFile(".znP2.ini.FOLDER")).isDir());
}

// A deletion of page 2 of 4 (pages A, B, C, D) killed at each of its steps: the start
// completes it, so that the pages are A, C, D and the settings count three.
TEST_F(StartupTest, PageDeletionCutShortByAKillIsCompletedAtTheStart) {
    struct Case {
        const char* killedAfter;
        int settingsCount;
        std::vector<const char*> files; // page names in znP1 ... (nullptr: no file)
        const char* parked;             // the parked file's page, "" for the marker of a page without file
    } cases[] = {
        {"parking", 4, {"A", nullptr, "C", "D"}, "B"},
        {"the first move", 4, {"A", "C", nullptr, "D"}, "B"},
        {"every move", 4, {"A", "C", "D"}, "B"},
        {"saving the count", 3, {"A", "C", "D"}, "B"},
        {"the first move of a page without file", 4, {"A", "C", nullptr, "D"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.killedAfter);
        freshHome();
        writeSettings(settings(c.settingsCount));
        for (size_t i = 0; i < c.files.size(); ++i)
            if (c.files[i]) writePage(int(i) + 1, QString::fromLatin1(c.files[i]), targets(1));
        // The parked file holds page B's contents, or nothing at all when the deleted page had no
        // file.
        writeWindowsFile(".znP2.ini.del", *c.parked
                                              ? sjis(pageLines(QString::fromLatin1(c.parked), targets(1)))
                                              : QByteArray());
        // d is page D's file in each case: znP4 while four names are listed, znP3 once the moves
        // are done.
        const QByteArray d = windowsFileBytes("znP" + QString::number(c.files.size()) + ".ini");
        ASSERT_TRUE(start());
        EXPECT_EQ(w->store.pageCount(), 3);
        // After the start the settings count is " 3", D is page 3, C is page 2, page 4 has no
        // file, and the parked file is gone.
        EXPECT_EQ(plat::decodeLines(windowsFileBytes("zns14.ini")).value(0), QStringLiteral(" 3"));
        EXPECT_EQ(windowsFileBytes("znP3.ini"), d);
        EXPECT_EQ(plat::decodeLines(windowsFileBytes("znP2.ini")).value(1), QStringLiteral("C"));
        EXPECT_FALSE(QFileInfo::exists(windowsFile("znP4.ini")));
        EXPECT_FALSE(QFileInfo::exists(windowsFile(".znP2.ini.del")));
        // Ends this case's window before the next case clears the home.
        w->end_Click();
    }
}

// A parked file with every page still in its place stays from an earlier failure: it goes,
// and nothing moves.
TEST_F(StartupTest, ParkedPageWithoutAGapOnlyGoes) {
    // Three pages, each with its file in place, and a leftover parked file for page 2.
    writeSettings(settings(3));
    for (int n = 1; n <= 3; ++n)
        writePage(n, QStringLiteral("P%1").arg(n), targets(1));
    writeWindowsFile(".znP2.ini.del", "old");
    const QByteArray p2 = windowsFileBytes("znP2.ini"), p3 = windowsFileBytes("znP3.ini");
    ASSERT_TRUE(start());
    EXPECT_EQ(w->store.pageCount(), 3);
    EXPECT_EQ(windowsFileBytes("znP2.ini"), p2);
    EXPECT_EQ(windowsFileBytes("znP3.ini"), p3);
    EXPECT_FALSE(QFileInfo::exists(windowsFile(".znP2.ini.del")));
}

TEST_F(StartupTest, AVeryLongPageNameIsKeptWholeButTheTitleAndMenuShowABoundedPart) {
    // The names are far longer than MaxTitleLength.
    const QString name = QString(200000, QChar(u'長'));
    const QString other = QString(100000, QChar(u'短'));
    writeSettings(settings(2));
    writePage(1, name, targets(1));
    writePage(2, other, targets(1));
    ASSERT_TRUE(start());
    EXPECT_EQ(w->Caption(), name);
    // The title is at most MaxTitleLength + 1 characters. Without its last character it is the
    // start of the name.
    EXPECT_LE(w->windowTitle().size(), core::MaxTitleLength + 1);
    EXPECT_TRUE(name.startsWith(w->windowTitle().chopped(1)));
    // The page menu shows the same bounded part, for the page on screen and for the others.
    EXPECT_EQ(w->Pchange[1]->text(), w->windowTitle());
    EXPECT_EQ(w->Pchange[2]->text(), core::boundedTitle(other));
    EXPECT_EQ(w->Pchange[2]->text().size(), core::MaxTitleLength + 1);
    // The page item keeps the whole name, even though its text is the bounded part.
    EXPECT_EQ(w->pageItemName(2), other);
    w->end_Click();
    // The whole name is written back to the page file at the end.
    EXPECT_TRUE(plat::decodeLines(windowsFileBytes("znP1.ini")).value(1) == name);
}

TEST_F(StartupTest, SecondCopyEndsAtOnce) {
    // Another copy holds the lock of this data home.
    QLockFile other(plat::dataHome() + "/zelnori.lock");
    // With the lock held, Form_Load gives up at once: it writes no settings file, shows no splash,
    // lets no virtual time pass, and shows no message.
    ASSERT_TRUE(other.tryLock(0));
    const double t0 = env->clock.timer();
    makeWindow();
    EXPECT_FALSE(w->Form_Load());
    EXPECT_FALSE(QFile::exists(windowsFile("zns14.ini")));
    EXPECT_EQ(w->splash(), nullptr);
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(env->clock.timer(), t0);
    EXPECT_TRUE(env->dialogs.messages.empty());
    w.reset();

    // Once that copy has ended, the next start goes ahead.
    other.unlock();
    ASSERT_TRUE(start());
    EXPECT_TRUE(QFile::exists(windowsFile("zns14.ini")));
}

} // namespace
