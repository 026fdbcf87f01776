// The toolkit's floor: bare Qt making, laying out and painting the same column of icon buttons
// in a scrolling panel as high as the screen, with nothing of the program around it.
#include "startbench.h"
#include <QApplication>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyleFactory>
#include <algorithm>
#include <vector>

namespace startbench {

namespace {

constexpr int kButtonWidth = 32; // as the panel's buttons, in pixels
constexpr int kButtonHeight = 31;
constexpr int kPanelWidth = 66;

// Icons of a few dozen colours, each a square inside a transparent border.
std::vector<QIcon> makeIcons(int count, int hueShift) {
    std::vector<QIcon> icons;
    for (int i = 0; i < count; ++i) {
        QPixmap pm(32, 32);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.fillRect(2, 2, 28, 28, QColor::fromHsv((i * 37 + hueShift) % 360, 200, 220));
        p.end();
        icons.emplace_back(pm);
    }
    return icons;
}

// A column of buttons, made before it is shown.
QWidget* makeColumn(const std::vector<QIcon>& icons) {
    auto* column = new QWidget;
    column->resize(kButtonWidth, kButtons * kButtonHeight);
    for (int i = 0; i < kButtons; ++i) {
        auto* b = new QPushButton(column);
        b->setIcon(icons[size_t(i) % icons.size()]);
        b->setIconSize(QSize(32, 32));
        b->setGeometry(0, i * kButtonHeight, kButtonWidth, kButtonHeight);
    }
    return column;
}

// Notes when a button of the column is painted.
class PaintWatch : public QObject {
  public:
    bool painted = false;
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Paint && qobject_cast<QPushButton*>(o)) painted = true;
        return false;
    }
};

struct Floor {
    QWidget window;
    QScrollArea* area;
    explicit Floor(const std::vector<QIcon>& icons) {
        const int height = QGuiApplication::primaryScreen()->availableGeometry().height();
        window.setGeometry(0, 0, kPanelWidth, height);
        area = new QScrollArea(&window);
        area->setGeometry(0, 0, kPanelWidth, height);
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area->setWidget(makeColumn(icons));
    }
};

void setUp() {
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Windows")));
}

} // namespace

int floorStart(int argc, char** argv, double t0) {
    QApplication app(argc, argv);
    setUp();
    PaintWatch watch;
    app.installEventFilter(&watch);
    Floor floor(makeIcons(64, 0));
    floor.window.show();
    if (!processUntil([&] { return watch.painted; })) return 1;
    report("painted_at_ms", nowMs());
    report("start_ms", nowMs() - t0);
    report("start_cpu_ms", cpuMs());
    report("peak_rss_kb", double(peakRssKb()));
    dumpMemoryMap();
    return 0;
}

int floorSwitch(int argc, char** argv, int rounds) {
    QApplication app(argc, argv);
    setUp();
    PaintWatch watch;
    app.installEventFilter(&watch);
    const std::vector<QIcon> sets[2] = {makeIcons(64, 0), makeIcons(64, 180)};
    Floor floor(sets[0]);
    floor.window.show();
    if (!processUntil([&] { return watch.painted; })) return 1;
    std::vector<double> times, cpu;
    for (int r = 0; r < rounds; ++r) {
        watch.painted = false;
        const double t = nowMs();
        const double c = cpuMs();
        floor.area->setWidget(makeColumn(sets[(r + 1) % 2])); // the old column goes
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

} // namespace startbench
