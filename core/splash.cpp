/*
 * Paces paints and draws the parts of the startup splash window. FramePacer keeps a one-shot timer
 * and the time of its widget's last paint. changed() either runs the show callback at once or
 * schedules it for the end of the current frame, and every paintEvent calls painted() to restart
 * that clock. ProgressPanel's callback only requests a repaint. FitLabel's callback first sizes
 * the label to its latest text, shaped once into a QTextLayout, and paints an elided line when the
 * shaped one cannot be used. Splash lays out its children in twips and draws the window's frames.
 */
#include "splash.h"
#include "platform/desktop/fonts.h"
#include "platform/desktop/screen.h"
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QStyleOption>
#include <QTextLayout>
#include <QWindow>
#include <cmath>
#include <limits>
#include <qdrawutil.h>

using plat::twipsToPx;

namespace {
// Shared by every pacer; while set, frameMs returns it instead of the screen's refresh rate.
std::optional<int> g_frameInterval;
}

FramePacer::FramePacer(QWidget* widget, std::function<void()> show)
    : QObject(widget), widget_(widget), show_(std::move(show)) {
    next_.setSingleShot(true);
    connect(&next_, &QTimer::timeout, this, [this] { show_(); });
}

void FramePacer::setFrameInterval(std::optional<int> ms) {
    g_frameInterval = ms;
}

int FramePacer::frameMs(const QWidget* widget) {
    if (g_frameInterval) return *g_frameInterval;
    const QScreen* screen = widget->screen();
    const qreal hz = screen ? screen->refreshRate() : 60;
    // E.g. 60 Hz gives ceil(16.67) = 17 ms and 144 Hz gives 7 ms; a reported rate below 1 falls
    // back to 16 ms.
    return hz >= 1 ? int(std::ceil(1000 / hz)) : 16;
}

void FramePacer::changed() {
    // A paint is already due at the end of the frame: it shows this change too.
    if (next_.isActive()) return;
    // A widget never painted counts as painted long ago, so its first change shows at once; with a
    // frame of 0, every change does.
    const qint64 since = lastPaint_.isValid() ? lastPaint_.elapsed() : std::numeric_limits<qint64>::max();
    const int frame = frameMs(widget_);
    // E.g. a 17 ms frame with the last paint 5 ms ago starts the timer for 12 ms, and changes
    // until then return at the isActive check.
    if (since >= frame)
        show_();
    else
        next_.start(int(frame - since));
}

void FramePacer::painted() {
    lastPaint_.start();
}

ProgressPanel::ProgressPanel(QWidget* parent) : QWidget(parent), pacer_(this, [this] { update(); }) {}

void ProgressPanel::setPercent(int p) {
    // Out-of-range values are pinned, so 150 shows as 100 and -5 as 0.
    const int value = std::clamp(p, 0, 100);
    // Painted with the next round of events, which every caller lets run, together with the
    // rest of its window, at most once a frame; setting the value shown again paints nothing new.
    if (value != percent_) {
        percent_ = value;
        pacer_.changed();
    }
    emit percentSet(percent_);
}

void ProgressPanel::paintEvent(QPaintEvent*) {
    pacer_.painted();
    QPainter p(this);
    const QRect r = rect();
    p.fillRect(r, palette().color(QPalette::Button));
    qDrawShadePanel(&p, r, palette(), true, 2);
    QRect inner = r.adjusted(3, 3, -3, -3);
    QRect fill = inner;
    // Integer arithmetic truncates: an inner width of 300 px at 33% fills 99 px.
    fill.setWidth(inner.width() * percent_ / 100);
    p.fillRect(fill, QColor(0, 0, 128));
    const QString text = QString::number(percent_) + "%";
    // The percentage reads white over the bar and dark blue beside it.
    p.setPen(QColor(0, 0, 128));
    p.drawText(inner, Qt::AlignCenter, text);
    // The blue text is drawn first over the whole width, then drawn again in white clipped to the
    // fill; reversing the order would hide the white part.
    p.setClipRect(fill);
    p.setPen(Qt::white);
    p.drawText(inner, Qt::AlignCenter, text);
}

FitLabel::FitLabel(const QString& text, QWidget* parent)
    : QLabel(text, parent), text_(text), pacer_(this, [this] { present(); }) {
    // The label paints its own ground, the window's colour, so the window beneath it is not
    // painted again each time the text changes.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setTextFormat(Qt::PlainText);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    shaped_.setTextOption(option);
}

int FitLabel::textWidth(const QString& text) const {
    // The extra 2 px match the width present() gives the label.
    return fontMetrics().horizontalAdvance(text) + 2 * margin() + 2;
}

// The status line changes for every button of a start: its text is shaped once, here, and the
// paint draws the shaped line. A text with control characters is left to the painter.
void FitLabel::shape(const QString& text) {
    // Cleared before the early returns, so a text that cannot be shaped never leaves the previous
    // layout in use.
    shapedValid_ = false;
    for (const QChar c : text)
        if (c.unicode() < 0x20) return;
    shaped_.setFont(font());
    shaped_.setText(text);
    shaped_.beginLayout();
    QTextLine line = shaped_.createLine();
    shaped_.endLayout();
    if (!line.isValid()) return;
    shapedAdvance_ = int(std::ceil(line.horizontalAdvance()));
    shapedText_ = text;
    shapedValid_ = true;
}

void FitLabel::setText(const QString& text) {
    // The first text records the width the label was placed with, which then serves as its minimum
    // width.
    if (designWidth_ == 0) designWidth_ = width();
    text_ = text;
    pacer_.changed();
}

void FitLabel::present() {
    const QString& text = text_;
    int room = designWidth_;
    // The room runs to 36 twips short of the parent's right edge, and is never less than
    // designWidth_, so the clamp below always has its low bound no higher than its high bound.
    if (QWidget* w = parentWidget()) room = std::max(designWidth_, w->width() - x() - twipsToPx(36));
    if (!shapedValid_ || shapedText_ != text) shape(text);
    const int advance = shapedValid_ ? shapedAdvance_ : fontMetrics().horizontalAdvance(text);
    // E.g. with designWidth_ 100, margin 0 and advance 40, the width is 42, raised to 100; with
    // advance 500 and room 300, it is 300, and the paint elides.
    resize(std::clamp(advance + 2 * margin() + 2, designWidth_, room), height());
    QLabel::setText(text);
    update();
}

void FitLabel::changeEvent(QEvent* e) {
    // The next present() reshapes the text in the new font.
    if (e->type() == QEvent::FontChange) shapedValid_ = false;
    QLabel::changeEvent(e);
}

void FitLabel::paintEvent(QPaintEvent*) {
    pacer_.painted();
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Window));
    p.setFont(font());
    p.setPen(palette().color(foregroundRole()));
    const QRect r = contentsRect().adjusted(margin(), 0, -margin(), 0);
    const QString shown = QLabel::text();
    // The shaped line is drawn only if it is the text QLabel holds and it fits; otherwise the text
    // is elided below.
    if (shapedValid_ && shapedText_ == shown && shapedAdvance_ < r.width()) {
        const QTextLine line = shaped_.lineAt(0);
        const Qt::Alignment a = QStyle::visualAlignment(layoutDirection(), alignment());
        qreal x = r.left();
        if (a & Qt::AlignRight)
            x = r.right() + 1 - line.horizontalAdvance();
        else if (a & Qt::AlignHCenter)
            x = r.left() + (r.width() - line.horizontalAdvance()) / 2;
        qreal y = r.top();
        if (a & Qt::AlignBottom)
            y = r.bottom() + 1 - line.height();
        else if (a & Qt::AlignVCenter)
            y = r.top() + (r.height() - line.height()) / 2;
        shaped_.draw(&p, QPointF(x, y));
        return;
    }
    p.drawText(r, int(alignment()) | Qt::TextSingleLine,
               fontMetrics().elidedText(shown, Qt::ElideRight, r.width()));
}

// Every size and position is given in twips and converted to pixels by twipsToPx.
Splash::Splash() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint) {
    setObjectName("Splash");
    setFixedSize(twipsToPx(4740), twipsToPx(2580));
    auto place = [](QWidget* w, int l, int t, int wd, int ht) {
        w->setGeometry(twipsToPx(l), twipsToPx(t), twipsToPx(wd), twipsToPx(ht));
    };
    SSPanel2 = new QWidget(this);
    place(SSPanel2, 36, 36, 4692, 2532);
    Label2 = new QLabel(QStringLiteral("ぬもZelnori Ver.1.40"), this);
    Label2->setFont(plat::windowsFont(QStringLiteral("ＭＳ ゴシック"), 14));
    place(Label2, 120, 360, 4452, 372);
    Label2->setAlignment(Qt::AlignCenter);
    Label3 = new FitLabel(QString(), this);
    Label3->setFont(plat::windowsFont(QStringLiteral("Arial"), 8));
    QPalette red = Label3->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    Label3->setPalette(red);
    place(Label3, 1920, 960, 1152, 216);
    Label3->setText(QStringLiteral("Please wait ..."));
    Label1 = new FitLabel(QString(), this);
    Label1->setFont(plat::windowsFont(QStringLiteral("Arial"), 8));
    place(Label1, 120, 1320, 4452, 192);
    SSPanel1 = new ProgressPanel(this);
    SSPanel1->setAttribute(Qt::WA_OpaquePaintEvent); // it fills all of itself
    place(SSPanel1, 132, 1680, 4452, 372);
}

void Splash::setOwner(QWidget* owner) {
    // Both widgets get native windows here, so neither windowHandle() call below returns null.
    owner->winId();
    winId();
    windowHandle()->setTransientParent(owner->windowHandle());
}

bool Splash::eventsDue() {
    // Half a frame, with integer division: for a 17 ms frame, true at most once every 8 ms.
    if (lastEvents_.isValid() && lastEvents_.elapsed() < FramePacer::frameMs(this) / 2) return false;
    lastEvents_.start();
    return true;
}

void Splash::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Window));
    // A raised border around the window, and a sunken one around the area of SSPanel2.
    qDrawShadePanel(&p, rect(), palette(), false, 2);
    qDrawShadePanel(&p, SSPanel2->geometry(), palette(), true, 1);
}
