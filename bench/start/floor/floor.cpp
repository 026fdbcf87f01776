// The toolkit's floor: bare Qt drawing what the panel's start draws, with nothing of the program
// around it. A splash with its captions and progress bar in the IPA fonts, then a panel at the
// left edge as high as the screen: the clock, the menu button, and a sunken frame with a column
// of icon buttons and its scroll bar, the buttons' faces a set of distinct pictures as a real
// page has them.
#include "../startbench.h"
#include <QApplication>
#include <QFont>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyleFactory>
#include <QTime>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace startbench {

namespace {

// The panel's measures, in pixels (its twips at 15 to the pixel).
constexpr int kButtonWidth = 32;
constexpr int kButtonHeight = 31;
constexpr int kButtonTop = 1;
constexpr int kPanelWidth = 66;
constexpr int kClockHeight = 14;
constexpr int kMenuHeight = 20;
constexpr int kColumnTop = kClockHeight + kMenuHeight;
constexpr int kScrollWidth = 15;

// The families the program's Japanese font names stand for.
QFont ipaFont(const char* family, double points) {
    QFont f;
    f.setFamilies({QString::fromLatin1(family)});
    f.setPointSizeF(points);
    return f;
}

// Distinct faces, each a picture of its own: a framed square of its own colour with a mark, as
// icons differ in more than their colour.
std::vector<QIcon> makeIcons(int count, int hueShift) {
    std::vector<QIcon> icons;
    icons.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        QPixmap pm(32, 32);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.fillRect(2, 2, 28, 28, QColor::fromHsv((i * 37 + hueShift) % 360, 120 + i % 120, 140 + i % 100));
        p.setPen(Qt::black);
        p.drawRect(2, 2, 27, 27);
        p.fillRect(6 + i % 16, 6 + (i / 16) % 16, 8, 8, Qt::white);
        p.end();
        icons.emplace_back(pm);
    }
    return icons;
}

// The splash of the start: its captions, the status line and the progress bar with its figure.
class FloorSplash : public QWidget {
  public:
    bool painted = false;
    FloorSplash() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint) {
        setFixedSize(316, 172);
        auto* title = new QLabel(QStringLiteral("ぬもZelnori Ver.1.40"), this);
        title->setFont(ipaFont("IPAGothic", 14));
        title->setAlignment(Qt::AlignCenter);
        title->setGeometry(8, 24, 297, 25);
        auto* wait = new QLabel(QStringLiteral("Please wait ..."), this);
        wait->setFont(ipaFont("Liberation Sans", 8)); // what Arial is drawn with here
        QPalette red = wait->palette();
        red.setColor(QPalette::WindowText, Qt::red);
        wait->setPalette(red);
        wait->setGeometry(128, 64, 77, 14);
        status = new QLabel(QStringLiteral("Load in Progress - Filling Backup"), this);
        status->setFont(ipaFont("Liberation Sans", 8));
        status->setGeometry(8, 88, 297, 13);
        bar = new QLabel(QStringLiteral("0%"), this);
        bar->setAlignment(Qt::AlignCenter);
        bar->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        bar->setGeometry(9, 112, 297, 25);
    }
    QLabel* status;
    QLabel* bar;

  protected:
    void paintEvent(QPaintEvent*) override {
        painted = true;
        QPainter p(this);
        p.fillRect(rect(), palette().color(QPalette::Window));
    }
};

// The panel: the clock, the menu button, the frame with the column and the scroll bar. Only
// the first `made` buttons of `buttons` are made (all of them, or those that fit the screen).
class FloorPanel : public QWidget {
  public:
    FloorPanel(const std::vector<QIcon>& icons, int buttons, bool visibleOnly) {
        const int height = QGuiApplication::primaryScreen()->availableGeometry().height();
        setGeometry(0, 0, kPanelWidth, height);
        clock = new QLabel(QTime::currentTime().toString(QStringLiteral("H:mm:ss")), this);
        clock->setAutoFillBackground(true);
        QPalette lp = clock->palette();
        lp.setColor(QPalette::Window, QColor(0, 0, 192));
        lp.setColor(QPalette::WindowText, QColor(255, 255, 0));
        clock->setPalette(lp);
        clock->setAlignment(Qt::AlignCenter);
        clock->setGeometry(0, 0, kPanelWidth, kClockHeight);
        auto* menu = new QPushButton(QStringLiteral("ぬもメニュ"), this);
        menu->setFocusPolicy(Qt::NoFocus);
        menu->setGeometry(0, kClockHeight, kPanelWidth, kMenuHeight);
        auto* back = new QFrame(this);
        back->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        back->setGeometry(0, kColumnTop, kButtonWidth + 13, height - kColumnTop);
        auto* table = new QWidget(back);
        table->setAutoFillBackground(true);
        const int fit = (height - kColumnTop) / kButtonHeight + 1;
        made = visibleOnly ? std::min(buttons, fit) : buttons;
        table->setGeometry(2, 2, kButtonWidth + 4, made * kButtonHeight + kButtonTop);
        for (int i = 0; i < made; ++i) {
            auto* b = new QPushButton(table);
            b->setFocusPolicy(Qt::NoFocus);
            b->setIcon(icons[size_t(i) % icons.size()]);
            b->setIconSize(QSize(32, 32));
            b->setGeometry(0, kButtonTop + i * kButtonHeight, kButtonWidth, kButtonHeight);
        }
        auto* scroll = new QScrollBar(Qt::Vertical, this);
        scroll->setGeometry(kButtonWidth + 13, kColumnTop, kScrollWidth, height - kColumnTop);
        scroll->setRange(0, std::max(0, buttons - fit + 1));
        scroll->setVisible(buttons >= fit);
    }
    QLabel* clock;
    int made = 0;
};

// Notes when a button of the panel is painted.
class PaintWatch : public QObject {
  public:
    bool painted = false;
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Paint && qobject_cast<QPushButton*>(o) &&
            !static_cast<QPushButton*>(o)->icon().isNull())
            painted = true;
        return false;
    }
};

void setUp() {
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Windows")));
    QApplication::setFont(ipaFont("IPAPGothic", 9));
}

} // namespace

int floorStart(int argc, char** argv, double t0, int buttons, bool visibleOnly) {
    QApplication app(argc, argv);
    setUp();
    // The splash first, with its captions, as the start shows it.
    FloorSplash splash;
    splash.move(200, 200);
    splash.show();
    if (!processUntil([&] { return splash.painted; })) return 1;
    PaintWatch watch;
    app.installEventFilter(&watch);
    // A page holds about a fifth as many distinct faces as buttons (many documents of a type,
    // folders, the same program twice).
    const int faces = std::max(1, buttons / 5);
    FloorPanel panel(makeIcons(faces, 0), buttons, visibleOnly);
    splash.status->setText(QStringLiteral("Load in Progress - Reading Page"));
    splash.bar->setText(QStringLiteral("100%"));
    panel.show();
    if (!processUntil([&] { return watch.painted; })) return 1;
    report("painted_at_ms", nowMs());
    report("start_ms", nowMs() - t0);
    report("start_cpu_ms", cpuMs());
    report("peak_rss_kb", double(peakRssKb()));
    report("buttons_made", panel.made);
    dumpMemoryMap();
    return 0;
}

int floorSwitch(int argc, char** argv, int rounds) {
    QApplication app(argc, argv);
    setUp();
    PaintWatch watch;
    app.installEventFilter(&watch);
    const int faces = kButtons / 5;
    const std::vector<QIcon> sets[2] = {makeIcons(faces, 0), makeIcons(faces, 180)};
    auto panel = std::make_unique<FloorPanel>(sets[0], kButtons, false);
    panel->show();
    if (!processUntil([&] { return watch.painted; })) return 1;
    std::vector<double> times, cpu;
    for (int r = 0; r < rounds; ++r) {
        watch.painted = false;
        const double t = nowMs();
        const double c = cpuMs();
        panel = std::make_unique<FloorPanel>(sets[(r + 1) % 2], kButtons, false); // the old one goes
        panel->show();
        if (!processUntil([&] { return watch.painted; })) return 1;
        times.push_back(nowMs() - t);
        cpu.push_back(cpuMs() - c);
    }
    std::sort(times.begin(), times.end());
    std::sort(cpu.begin(), cpu.end());
    report("switch_ms", times[times.size() / 2]);
    report("switch_cpu_ms", cpu[cpu.size() / 2]);
    return 0;
}

int floorIdle(int argc, char** argv) {
    // Bare Qt showing a clock of seconds: the least an idle panel with a clock costs.
    QApplication app(argc, argv);
    setUp();
    QLabel clock;
    clock.setGeometry(0, 0, kPanelWidth, kClockHeight);
    const auto tick = [&clock] { clock.setText(QTime::currentTime().toString(QStringLiteral("H:mm:ss"))); };
    tick();
    QTimer seconds;
    seconds.setTimerType(Qt::CoarseTimer);
    QObject::connect(&seconds, &QTimer::timeout, &clock, tick);
    seconds.start(1000);
    clock.show();
    QTimer::singleShot(0, &clock, [] {
        std::printf("ready\n");
        std::fflush(stdout);
    });
    return app.exec();
}

} // namespace startbench
