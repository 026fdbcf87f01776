/*
 * Builds the main window's controls and turns every mouse press, move and wheel turn on the
 * window, its surfaces, its buttons and the menu button into calls to its named handlers. Button
 * and modifier values are masks in the runtime's style, and the window's size and place are kept
 * in twips and converted to pixels each time they are set. The constructor registers the window as
 * the one mainWindow() returns, installs the end hook and the backup error reporter, creates the
 * controls and menus, and keeps page menu items in step with page renames. The destructor undoes
 * the registration and the reporter.
 */
#include "filezelnori.h"
#include "core/cursors.h"
#include "core/splash.h"
#include "core/tooltip.h"
#include "platform/desktop/dialogs.h"
#include "platform/desktop/instance.h"
#include "platform/desktop/notify.h"
#include "platform/desktop/screen.h"
#include "platform/desktop/windowing.h"
#include "platform/filesystem/backups.h"
#include "platform/filesystem/drives.h"
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>
#include <QTimer>
#include <QUrl>
#include <QWheelEvent>
#include <cstdio>

namespace core {

namespace {
// Set by the constructor; the destructor clears it only while it still points to that window.
FileZelnori* g_main = nullptr;

// A bit mask of the modifiers: Shift 1, Control 2, Alt 4, so Shift with Alt held gives 5.
int shiftState(Qt::KeyboardModifiers m) {
    int s = 0;
    if (m & Qt::ShiftModifier) s |= 1;
    if (m & Qt::ControlModifier) s |= 2;
    if (m & Qt::AltModifier) s |= 4;
    return s;
}

// The one button that changed. The middle button is 4; any other button gives 0.
int buttonValue(Qt::MouseButton b) {
    switch (b) {
    case Qt::LeftButton:
        return vbLeftButton;
    case Qt::RightButton:
        return vbRightButton;
    case Qt::MiddleButton:
        return 4;
    default:
        return 0;
    }
}

// Every button held during a move, as a mask: left and right held together give 3.
int buttonsValue(Qt::MouseButtons b) {
    return (b & Qt::LeftButton ? 1 : 0) | (b & Qt::RightButton ? 2 : 0) | (b & Qt::MiddleButton ? 4 : 0);
}

// Colours are kept as the runtime's Long: red in the low byte.
QColor fromBgr(long v) {
    // 0xC00000 gives red 0, green 0, blue 0xC0; 0x00FFFF gives red 255, green 255, blue 0.
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}
} // namespace

FileZelnori* mainWindow() {
    return g_main;
}

// ---- Surface ----

void Surface::mousePressEvent(QMouseEvent* e) {
    // With a handler set, the label's own press handling is skipped.
    if (onMouseDown)
        onMouseDown(buttonValue(e->button()), shiftState(e->modifiers()), int(e->position().x()),
                    int(e->position().y()));
    else
        QLabel::mousePressEvent(e);
}

void Surface::mouseMoveEvent(QMouseEvent* e) {
    if (onMouseMove)
        onMouseMove(buttonsValue(e->buttons()), shiftState(e->modifiers()), int(e->position().x()),
                    int(e->position().y()));
    // Unlike a press, a move always reaches the label as well.
    QLabel::mouseMoveEvent(e);
}

void Surface::wheelEvent(QWheelEvent* e) {
    // angleDelta is in eighths of a degree, so a usual notch gives 120.
    if (onWheel)
        onWheel(e->angleDelta().y());
    else
        QLabel::wheelEvent(e);
}

// ---- PanelButton ----

PanelButton::PanelButton(int index, QWidget* parent) : QPushButton(parent), index_(index) {
    // The index is part of the name, for example "btn(3)".
    setObjectName(QStringLiteral("btn(%1)").arg(index));
    // Moves arrive with no button held, so the move handler sees the pointer just passing over.
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    // Presses and moves the button does not use itself stay here: the table under it would
    // hide the button's tooltip and pop up the panel menu over the button menu.
    setAttribute(Qt::WA_NoMousePropagation);
}

void PanelButton::setPicture(const QPixmap& picture) {
    picture_ = picture;
    update();
}

void PanelButton::setUnavailable(bool on) {
    // An unchanged state returns early and causes no repaint.
    if (unavailable_ == on) return;
    unavailable_ = on;
    update();
}

void PanelButton::setMarked(bool on) {
    if (marked_ == on) return;
    marked_ = on;
    update();
}

void PanelButton::mousePressEvent(QMouseEvent* e) {
    if (onMouseDown)
        onMouseDown(index_, buttonValue(e->button()), shiftState(e->modifiers()), int(e->position().x()),
                    int(e->position().y()));
    // The handler runs first, then the base class, so pressing and the clicked signal still work.
    QPushButton::mousePressEvent(e);
}

void PanelButton::mouseMoveEvent(QMouseEvent* e) {
    if (onMouseMove)
        onMouseMove(index_, buttonsValue(e->buttons()), shiftState(e->modifiers()), int(e->position().x()),
                    int(e->position().y()));
    QPushButton::mouseMoveEvent(e);
}

void PanelButton::wheelEvent(QWheelEvent* e) {
    if (onWheel)
        onWheel(e->angleDelta().y());
    else
        QPushButton::wheelEvent(e);
}

void PanelButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QStyleOptionButton opt;
    initStyleOption(&opt);
    // Text and icon are cleared so the style draws only the bevel; the face is drawn by hand
    // below.
    opt.text.clear();
    opt.icon = QIcon();
    style()->drawControl(QStyle::CE_PushButtonBevel, &opt, &p, this);
    if (!picture_.isNull()) {
        // The 36 x 36 face is centred; a pressed button shifts it by one pixel.
        const QSize side = picture_.deviceIndependentSize().toSize();
        // Centring: a 44-pixel-wide button with a 36-unit face puts it at x = 4.
        QPoint at((width() - side.width()) / 2, (height() - side.height()) / 2);
        if (isDown()) at += QPoint(1, 1);
        // Clipped 2 pixels inside, so the face never covers the bevel's edge.
        p.setClipRect(rect().adjusted(2, 2, -2, -2));
        // Dimmed for an unavailable target; opacity goes back to 1 so the mark frame is drawn
        // solid.
        if (unavailable_) p.setOpacity(0.35);
        p.drawPixmap(at, picture_);
        p.setOpacity(1);
    }
    if (marked_) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = rect().adjusted(4, 4, -4, -4);
        focus.backgroundColor = palette().color(QPalette::Button);
        // The face's clip rectangle would otherwise cut the frame drawn 4 pixels in.
        p.setClipping(false);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &p, this);
    }
}

// ---- FileZelnori ----

FileZelnori::FileZelnori(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    // Registered first, so mainWindow() already returns this window while the controls are built.
    g_main = this;
    setObjectName("FileZelnori");
    setAcceptDrops(true);
    setMouseTracking(true);
    setAutoFillBackground(true);
    // A click on the panel leaves the keyboard with the window the user works in; the program a
    // button starts takes it from there.
    setWindowFlag(Qt::WindowDoesNotAcceptFocus);
    // Every event loop ends, a dialog's or a message box's too, and the start's if it still runs.
    // Its status says whether the end lost work.
    onEnd = [this] { QCoreApplication::exit(exitCode_); };
    // A backup that cannot be made is told in a box once the change that met it is complete;
    // at the end, when nobody may be there to answer, without waiting.
    plat::setBackupFailureReporter([self = QPointer<FileZelnori>(this)](const QString& text) {
        const QString title = QStringLiteral("バックアップエラー");
        // The window is gone or ending: the box must not wait for an answer.
        if (!self || self->endingOrEnded()) {
            plat::reportWithoutWaiting(title, text);
            return;
        }
        // Newlines become spaces, so each failure is one line on standard error.
        std::fprintf(stderr, "zelnori: %s\n", QString(text).replace('\n', ' ').toLocal8Bit().constData());
        // A zero timer shows the box only when control returns to the event loop, after the
        // current change.
        QTimer::singleShot(
            0, self, [text, title] { plat::MsgBox(text, plat::vbOKOnly | plat::vbExclamation, title); });
    });
    // A new program: boxes show again (an earlier window in this process may have ended).
    plat::reopenDialogs();
    // A first scratch picture; clearPic1() sizes it again for the face ratio before each drawing.
    pic1 = QImage(36, 36, QImage::Format_ARGB32_Premultiplied);
    pic1.fill(Qt::transparent);
    createControls();
    createMenus();
    // A page renamed: the title bar and its item in the page menu show the new name.
    store.observe([this](const StoreChange& c) {
        if (c.kind != StoreChange::Kind::PageRenamed) return;
        // Pchange is indexed by page number directly (1 to 9); its element 0 is unused.
        Pchange[size_t(c.index)]->setText(boundedTitle(store.pageNameOf(c.index)));
        if (c.index == store.curPage()) showCaption();
    });
    // The store gets each page item's current text for pages 1 to MaxPages.
    for (int n = 1; n <= MaxPages; ++n)
        store.pageNameRead(n, Pchange[size_t(n)]->text());
    // In the runtime's colour order this is blue 0x80 with no red or green.
    setBackColor(0x800000);
    setWidth(1000);
}

FileZelnori::~FileZelnori() {
    // A later window that took g_main keeps it.
    if (g_main == this) g_main = nullptr;
    // The reporter goes back to the plain notice, so nothing calls into this window any more.
    plat::setBackupFailureReporter(plat::backupFailureNotice);
    delete splash_;
    plat::releaseSingleInstance();
}

void FileZelnori::createControls() {
    using plat::twipsToPx;
    Ltime = new Surface(this);
    Ltime->setObjectName("Ltime");
    Ltime->setAutoFillBackground(true);
    QPalette lp = Ltime->palette();
    lp.setColor(QPalette::Window, fromBgr(0xC00000));
    lp.setColor(QPalette::WindowText, fromBgr(0x00FFFF));
    Ltime->setPalette(lp);
    Ltime->setAlignment(Qt::AlignCenter);
    Ltime->setMouseTracking(true);
    Ltime->resize(twipsToPx(900), twipsToPx(216));
    Ltime->onMouseDown = [this](int b, int s, int x, int y) { Ltime_MouseDown(b, s, x, y); };
    Ltime->onMouseMove = [this](int b, int s, int x, int y) { Ltime_MouseMove(b, s, x, y); };

    main = new QPushButton(QStringLiteral("ぬもメニュ"), this);
    main->setObjectName("main");
    main->resize(twipsToPx(930), twipsToPx(300));
    main->setMouseTracking(true);
    main->setFocusPolicy(Qt::NoFocus);
    connect(main, &QPushButton::clicked, this, [this] { main_Click(); });
    // A push button has no move hook here, so eventFilter() catches its moves for main_MouseMove.
    main->installEventFilter(this);
    // Each control reports its own mouse events; none reach the surface under it.
    for (QWidget* c : {static_cast<QWidget*>(Ltime), static_cast<QWidget*>(main)})
        c->setAttribute(Qt::WA_NoMousePropagation);

    back = new Surface(this);
    back->setObjectName("back");
    back->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    back->setMouseTracking(true);
    back->onMouseDown = [this](int b, int s, int x, int y) { back_MouseDown(b, s, x, y); };
    back->onMouseMove = [this](int b, int s, int x, int y) { back_MouseMove(b, s, x, y); };

    // table is a child of back: moving table inside back is what scrolls the button column.
    table = new Surface(back);
    table->setObjectName("table");
    table->setAutoFillBackground(true);
    QPalette tp = table->palette();
    tp.setColor(QPalette::Window, fromBgr(0xE0E0E0));
    table->setPalette(tp);
    table->setMouseTracking(true);
    table->onMouseDown = [this](int b, int s, int x, int y) { table_MouseDown(b, s, x, y); };
    table->onMouseMove = [this](int b, int s, int x, int y) { table_MouseMove(b, s, x, y); };
    back->setAttribute(Qt::WA_NoMousePropagation);
    table->setAttribute(Qt::WA_NoMousePropagation);
    // The wheel over the viewport or the table scrolls the column; buttons do the same.
    back->onWheel = [this](int delta) { columnWheel(delta); };
    table->onWheel = [this](int delta) { columnWheel(delta); };

    VScroll1 = new QScrollBar(Qt::Vertical, this);
    VScroll1->setObjectName("VScroll1");
    // An empty range, hidden until the column needs scrolling.
    VScroll1->setRange(0, 0);
    VScroll1->setSingleStep(40);
    VScroll1->setPageStep(40);
    VScroll1->resize(twipsToPx(228), VScroll1->height());
    VScroll1->hide();
    // A drag emits both sliderMoved and valueChanged, so both handlers may run for one move.
    connect(VScroll1, &QScrollBar::valueChanged, this, [this] { VScroll1_Change(); });
    connect(VScroll1, &QScrollBar::sliderMoved, this, [this] { VScroll1_Scroll(); });

    // btn(0) is made here with the window; its size, converted from twips, sets every button's
    // size through H() and buttonSize().
    auto* b0 = new PanelButton(0, table);
    b0->setGeometry(0, twipsToPx(12), twipsToPx(480), twipsToPx(468));
    b0->onMouseDown = [this](int i, int b, int s, int x, int y) { btn_MouseDown(i, b, s, x, y); };
    b0->onMouseMove = [this](int i, int b, int s, int x, int y) { btn_MouseMove(i, b, s, x, y); };
    b0->onWheel = [this](int delta) { columnWheel(delta); };
    connect(b0, &QPushButton::clicked, this, [this] { emit buttonClicked(0); });
    btn.push_back(b0);

    Timer2 = new QTimer(this);
    Timer2->setObjectName("Timer2");
    // 100 ms between ticks; the timer is not started here.
    Timer2->setInterval(100);
    connect(Timer2, &QTimer::timeout, this, [this] { Timer2_Timer(); });
}

bool FileZelnori::eventFilter(QObject* watched, QEvent* event) {
    if (watched == main && event->type() == QEvent::MouseMove) {
        auto* e = static_cast<QMouseEvent*>(event);
        // The move is only observed: the base result lets it go on to the button.
        main_MouseMove(buttonsValue(e->buttons()), shiftState(e->modifiers()), int(e->position().x()),
                       int(e->position().y()));
    }
    return QWidget::eventFilter(watched, event);
}

int FileZelnori::H() const {
    return btn[0]->height();
}

void FileZelnori::setWidth(int twips) {
    widthTw_ = twips;
    // Never narrower than 1 pixel, even for a width of 0 twips.
    setFixedWidth(std::max(1, plat::twipsToPx(twips)));
}

void FileZelnori::setLeft(int twips) {
    leftTw_ = twips;
    // Both stored values are used, so setting the left edge keeps the top.
    move(plat::twipsToPx(leftTw_), plat::twipsToPx(topTw_));
}

void FileZelnori::setTop(int twips) {
    topTw_ = twips;
    move(plat::twipsToPx(leftTw_), plat::twipsToPx(topTw_));
}

void FileZelnori::setHeight(int twips) {
    heightTw_ = twips;
    // The frame the window manager drew last; none before the window is shown.
    const int frame = frameGeometry().height() - height();
    // Given the height with the frame: 400 pixels and a 30-pixel frame give an inner height of
    // 370.
    const int inner = std::max(1, plat::twipsToPx(twips) - frame);
    // An unchanged, already fixed height returns without touching the viewport.
    if (inner == height() && minimumHeight() == inner && maximumHeight() == inner) return;
    const int before = height();
    setFixedHeight(inner);
    // Only once the controls have their places: a change from 350 to 370 passes +20.
    if (laidOut_) followHeight(inner - before);
}

int FileZelnori::ScaleWidth() const {
    return width();
}
int FileZelnori::ScaleHeight() const {
    return height();
}

void FileZelnori::setBackColor(long bgr) {
    backColor_ = bgr;
    QPalette p = palette();
    p.setColor(QPalette::Window, fromBgr(bgr));
    setPalette(p);
}

void FileZelnori::applyButtonPointer(PanelButton* b) const {
    // vbCustom with any icon other than 2 or 3 falls through to pointerShape(vbCustom).
    if (btnMousePointer == vbCustom && (btnMouseIcon == 2 || btnMouseIcon == 3))
        b->setCursor(programCursor(btnMouseIcon));
    else if (btnMousePointer == vbDefault)
        b->unsetCursor();
    else
        b->setCursor(pointerShape(btnMousePointer));
}

void FileZelnori::PopupMenu(QMenu* menu) {
    // With a hook installed the menu is handed over and never executed.
    if (popupHook) {
        popupHook(menu);
        return;
    }
    // A place set for the marked button's menu wins over the pointer's position.
    menu->exec(popupAt_ ? *popupAt_ : plat::GetCursorPos());
}

void FileZelnori::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // A launcher panel is on every workspace, each time it is shown again too.
    plat::windowing().showOnAllWorkspaces(this);
}

void FileZelnori::mousePressEvent(QMouseEvent* e) {
    Form_MouseDown(buttonValue(e->button()), shiftState(e->modifiers()), int(e->position().x()),
                   int(e->position().y()));
}

void FileZelnori::mouseMoveEvent(QMouseEvent* e) {
    Form_MouseMove(buttonsValue(e->buttons()), shiftState(e->modifiers()), int(e->position().x()),
                   int(e->position().y()));
}

void FileZelnori::leaveEvent(QEvent* e) {
    ShowTip(QString());
    QWidget::leaveEvent(e);
}

void FileZelnori::closeEvent(QCloseEvent* e) {
    // A close is accepted once the program has ended or the unload agrees; otherwise the window
    // stays.
    if (hasEnded() || Form_Unload(true))
        e->accept();
    else
        e->ignore();
}

void FileZelnori::dragEnterEvent(QDragEnterEvent* e) {
    // Locked buttons take no drop: the pointer says so.
    if (store.prefs().locked) {
        e->ignore();
        return;
    }
    // Only local file URLs can become a drop; a disabled window takes none.
    if (isEnabled() && e->mimeData()->hasUrls()) e->acceptProposedAction();
}

void FileZelnori::dropEvent(QDropEvent* e) {
    QStringList items;
    for (const QUrl& u : e->mimeData()->urls())
        if (u.isLocalFile()) items << plat::windowsPath(u.toLocalFile());
    // Nothing local: the drop is not accepted and no signal is sent.
    if (items.isEmpty()) return;
    e->acceptProposedAction();
    emit filesDropped(plat::makeDrop(items));
}

std::vector<ButtonEntry> FileZelnori::entries() const {
    // A copy of the page's entries, not a view onto the store.
    return store.page().entries();
}

void CenterForm(QWidget* form) {
    const QSize s = plat::screenSizePx();
    // A 200-pixel-wide form on a 1920-pixel screen goes to x = 860; the screen's origin is taken
    // as 0.
    form->move((s.width() - form->width()) / 2, (s.height() - form->height()) / 2);
}

} // namespace core
