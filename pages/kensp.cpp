// The search window.
#include "kensp.h"
#include "buttons/buttoncontroller.h"
#include "core/drawn.h"
#include "core/splash.h"
#include "filesearch.h"
#include "kensaku.h"
#include "platform/desktop/dialogs.h"
#include "platform/desktop/filelists.h"
#include "platform/desktop/screen.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QPolygonF>

namespace pages {

using namespace core;

namespace {
// Sizes in pixels of the window's inner area.
constexpr int kWidth = 384;       // 5760 twips
// The list and its buttons lie below this height, so they stay out of view until finish grows the
// window.
constexpr int kOpenHeight = 77;   // 1152 twips: the status, the bar and the pattern show
constexpr int kPaintEveryMs = 50; // how often the walk lets the window paint
} // namespace

kensp::kensp(buttons::ButtonController* owner, kensaku* criteria)
    : QDialog(criteria->parentWidget()), owner_(owner) {
    setObjectName("kensp");
    setWindowTitle(QStringLiteral("検索"));
    Image1 = new QLabel(this);
    Image1->setPixmap(picture());
    Image1->setGeometry(8, 8, 32, 32);
    Label1 = new QLabel(QStringLiteral("検索中です。お待ち下さい"), this);
    Label1->setGeometry(48, 4, 328, 16);
    SSPanel1 = new ProgressPanel(this);
    SSPanel1->setGeometry(48, 22, 328, 20);
    nke = new QLabel(this);
    nke->setGeometry(48, 46, 328, 16);
    Label2 = new QLabel(QStringLiteral("ダブルクリックでボタンに追加します"), this);
    Label2->setGeometry(8, 84, 368, 16);
    List1 = new QListWidget(this);
    List1->setGeometry(8, 102, 368, 160);
    ok = new QPushButton(QStringLiteral("追加"), this);
    ok->setGeometry(120, 270, 120, 24);
    can = new QPushButton(QStringLiteral("終了"), this);
    can->setGeometry(256, 270, 120, 24);
    Timer1 = new QTimer(this);
    Timer1->setInterval(500);
    // Fires once, half a second after opening, so the window can appear before the walk blocks it.
    Timer1->setSingleShot(true);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1_Timer(); });
    connect(ok, &QPushButton::clicked, this, [this] { ok_Click(); });
    connect(can, &QPushButton::clicked, this, [this] { can_Click(); });
    plat::setReturnKeys(this, {{this, ok}});
    connect(List1, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem*) { List1_DblClick(); });

    // The load: a quarter from the top, the pattern in lower case, the root of the chosen drive.
    setFixedSize(kWidth, kOpenHeight);
    const QSize s = plat::screenSizePx();
    move((s.width() - width()) / 2, (s.height() - height()) / 4);
    searchPattern = criteria->Text1->text().toLower();
    nke->setText(searchPattern);
    const QString drive = criteria->Drive1->drive();
    // Only the first character of the drive text is used: a drive starting with "d" gives "D:\".
    root = drive.left(1).toUpper() + QStringLiteral(":\\");
    criteria->accept();
    Timer1->start();
}

void kensp::Timer1_Timer() {
    Timer1->stop();
    // The walk runs once per window even if the timer fires again.
    if (searched_) return;
    searched_ = true;
    SearchDrive();
}

void kensp::SearchDrive() {
    plat::setBusyCursor(true);
    SSPanel1->setPercent(0);
    // Lets the window paint the empty bar. The user may close it meanwhile, and then no walk
    // starts.
    QApplication::processEvents();
    if (closed_) {
        plat::setBusyCursor(false);
        return;
    }
    // The hits stay out of reach until the end; closing the window ends the walk.
    List1->setEnabled(false);
    ok->setEnabled(false);
    QElapsedTimer sincePaint;
    sincePaint.start();
    SearchHooks hooks;
    // Runs after each of the root's subfolders; restarting the clock here keeps keepGoing from
    // painting again at once.
    hooks.progress = [this, &sincePaint](int percent) {
        SSPanel1->setPercent(percent);
        QApplication::processEvents();
        sincePaint.restart();
    };
    hooks.keepGoing = [this, &sincePaint] {
        // Events are let through at most every 50 ms, so the window still answers between root
        // subfolders. A close during that call sets closed_ through done, and the false that
        // follows ends the walk.
        if (sincePaint.elapsed() >= kPaintEveryMs) {
            QApplication::processEvents();
            sincePaint.restart();
        }
        return !closed_;
    };
    const SearchResult result = searchFiles(root, searchPattern, SearchDepth, hooks);
    // A window closed during the walk is left as it is: the hits are dropped and only the cursor
    // is restored.
    if (closed_) {
        plat::setBusyCursor(false);
        return;
    }
    List1->addItems(result.hits);
    finish();
    // The messages come after finish, so the cursor is normal and the list is in place when they
    // show.
    if (result.outcome == SearchResult::RootUnreadable)
        plat::MsgBox(
            QStringLiteral("ドライブ %1 を読み取れません。\nドライブの準備ができているか確かめて下さい。")
                .arg(root.left(2)),
            plat::vbOKOnly | plat::vbCritical, QStringLiteral("検索"));
    else if (result.outcome == SearchResult::EmptyPattern)
        plat::MsgBox(QStringLiteral("検索したいファイル名を入力して下さい"),
                     plat::vbOKOnly | plat::vbExclamation, QStringLiteral("検索"));
}

void kensp::finish() {
    // The window grows to show the list and its buttons.
    const int h = List1->y() + List1->height() + 4 * ok->height();
    // This is the height of the title bar and borders, taken off because h counts the whole
    // window. With List1 at 102 + 160 and buttons 24 high, h is 358, and a 30-pixel frame gives an
    // inner height of 328, never below the buttons' bottom at 294.
    const int frame = frameGeometry().height() - geometry().height();
    setFixedSize(kWidth, std::max(ok->geometry().bottom() + 1, h - frame));
    List1->setEnabled(true);
    ok->setEnabled(true);
    Label1->setText(QStringLiteral("検索終了"));
    plat::setBusyCursor(false);
    Timer1->stop();
}

void kensp::ok_Click() {
    const QListWidgetItem* item = List1->currentItem();
    // Adds only the current item, and only while it is still selected; with nothing chosen the
    // click does nothing.
    if (!item || !item->isSelected()) return;
    owner_->RegisterFile(item->text());
}

void kensp::List1_DblClick() {
    ok_Click();
}

void kensp::can_Click() {
    reject();
}

void kensp::done(int r) {
    // Set before the close itself: Cancel, the close box and Escape all end here, and the walk's
    // keepGoing sees it.
    closed_ = true;
    QDialog::done(r);
}

QPixmap kensp::picture() {
    return drawnPicture(32, true, [](QPainter& p) {
        // A page with a folded corner and a few lines of text.
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(Qt::white);
        // Five corners: the top right is cut from (18,2) to (24,8), and the two lines below draw
        // the fold.
        p.drawPolygon(QPolygonF({{4, 2}, {18, 2}, {24, 8}, {24, 28}, {4, 28}}));
        p.drawLine(QPointF(18, 2), QPointF(18, 8));
        p.drawLine(QPointF(18, 8), QPointF(24, 8));
        p.setPen(QPen(QColor(0, 0, 128), 1));
        // Four lines of text, at y 11, 14, 17 and 20.
        for (int y = 11; y <= 20; y += 3)
            p.drawLine(QPointF(7, y), QPointF(19, y));
        // The magnifying glass over it.
        p.setPen(QPen(QColor(128, 64, 0), 4, Qt::SolidLine, Qt::RoundCap));
        // The handle is drawn before the lens, so the lens covers its inner end.
        p.drawLine(QPointF(22, 22), QPointF(29, 29));
        p.setPen(QPen(Qt::black, 2));
        p.setBrush(QColor(160, 220, 255, 200));
        p.drawEllipse(QPointF(17, 17), 7, 7);
    });
}

} // namespace pages
