#pragma once
// The main window: the narrow panel pinned to the top-left corner of the screen.
//
// From top to bottom: the clock strip Ltime, the menu button main, and the viewport back in
// which the taller picture table carries one column of buttons btn(0), btn(1), ...; VScroll1
// scrolls table when the column does not fit. What the user keeps lives in the window's store
// (core/store.h); the window shows it.
#include "core/buttonmodel.h"
#include "core/datafiles.h"
#include "core/monitorrule.h"
#include "core/panelview.h"
#include "core/propinfo.h"
#include "core/store.h"
#include "platform/desktop/dragdrop.h"
#include "platform/formats/icons.h"
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QMenu;
class QAction;
class Splash;

namespace plat {
class RichTextBox;
}

namespace core {

class FaceCache;
class frmmain;

// A surface that reports mouse presses and moves to the window (the window surface, back,
// table and the clock strip).
class Surface : public QLabel {
    Q_OBJECT
  public:
    using QLabel::QLabel;
    std::function<void(int button, int shift, int x, int y)> onMouseDown;
    std::function<void(int button, int shift, int x, int y)> onMouseMove;
    std::function<void(int angleDelta)> onWheel; // vertical, in eighths of a degree

  protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
};

// One launcher button: shows a picture, no text.
class PanelButton : public QPushButton {
    Q_OBJECT
  public:
    PanelButton(int index, QWidget* parent);
    int index() const { return index_; }
    void setPicture(const QPixmap& picture);
    QPixmap picture() const { return picture_; }
    // The target's drive or folder cannot be reached now: the face is shown dimmed.
    void setUnavailable(bool on);
    bool unavailable() const { return unavailable_; }
    // The keyboard's mark: a dotted frame inside the button.
    void setMarked(bool on);
    bool marked() const { return marked_; }
    std::function<void(int index, int button, int shift, int x, int y)> onMouseDown;
    std::function<void(int index, int button, int shift, int x, int y)> onMouseMove;
    std::function<void(int angleDelta)> onWheel; // vertical, in eighths of a degree

  protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

  private:
    int index_;
    QPixmap picture_;
    bool unavailable_ = false;
    bool marked_ = false;
};

// Mouse button values of the handlers.
constexpr int vbLeftButton = 1;
constexpr int vbRightButton = 2;

// Mouse pointer values.
constexpr int vbDefault = 0;
constexpr int vbArrow = 1;
constexpr int vbCustom = 99;

class FileZelnori : public QWidget, public PanelView, public ColumnView {
    Q_OBJECT
  public:
    explicit FileZelnori(QWidget* parent = nullptr);
    ~FileZelnori() override;

    // ---- what the user keeps: the page on screen, the pages and the settings ----
    // The window shows it; the handlers change it and write each confirmed change through.
    Store store;
    int panelMinHeight = 0;
    int selBtn = 0;

    // Hidden value holders of the window.
    QString sdir; // System directory
    QString windowsDir() const override { return store.windowsDir(); }
    QString systemDir() const override { return sdir; }
    int selectedButton() const override { return selBtn; }
    QWidget* dialogParent() override { return this; }

    // ---- controls ----
    Surface* Ltime = nullptr;
    QPushButton* main = nullptr;
    Surface* back = nullptr;
    Surface* table = nullptr;
    QScrollBar* VScroll1 = nullptr;
    QTimer* Timer2 = nullptr;
    std::vector<PanelButton*> btn; // btn[0] always exists; loaded elements follow
    QImage pic1;                   // 36 x 36 scratch picture for icon drawing (device-independent)
    qreal pictureRatio = 0;        // pixels per unit of pic1; 0: the screen's (tests set it)
    QPixmap pic2;                  // its image, handed to buttons

    // ---- menus ----
    QMenu* Rightbot = nullptr;
    QMenu* Bt = nullptr;
    QMenu* kmenu = nullptr;
    // Rightbot
    QAction *filein = nullptr, *foldin = nullptr, *Cnewfile = nullptr, *ken1 = nullptr, *irun = nullptr,
            *ONHELP2 = nullptr, *ver = nullptr, *end = nullptr, *exwin2 = nullptr;
    // Bt
    QAction *Gfilecaption = nullptr, *filechange = nullptr, *del = nullptr, *Btchange = nullptr,
            *tch = nullptr, *chico = nullptr, *Ccopyfile = nullptr, *Cidofile = nullptr, *Cdelfile = nullptr,
            *rnm = nullptr, *ken2 = nullptr, *CViewer = nullptr, *Ckabe = nullptr, *Dkabe = nullptr,
            *SETPRINT = nullptr, *CPRINT = nullptr, *Cshortkat = nullptr, *Kzuke = nullptr, *Czoku = nullptr,
            *ONHELP3 = nullptr, *ver2 = nullptr, *prop = nullptr;
    // kmenu
    QAction *filein3 = nullptr, *foldin3 = nullptr, *Cnewfile3 = nullptr, *ken3 = nullptr, *pagein = nullptr,
            *pnchange = nullptr, *pagedel = nullptr, *conpane = nullptr, *skof = nullptr, *progman = nullptr,
            *winfile = nullptr, *exp = nullptr, *orun = nullptr, *ONHELP = nullptr, *ver3 = nullptr,
            *end3 = nullptr, *exwin = nullptr;
    std::array<QAction*, 10> Pchange{}; // 1 to 9
    QAction *MAnotepad = nullptr, *MAwrite = nullptr, *MDdefrag = nullptr, *MDdrvspace = nullptr,
            *MDscandisk = nullptr, *MAcalc = nullptr, *MAcdplayer = nullptr, *MAmplayer = nullptr,
            *MApbrush = nullptr, *MAtaskman = nullptr, *MAdialer = nullptr;

    // Pops a menu up at the pointer. Tests install popupHook to look at the menu instead.
    void PopupMenu(QMenu* menu);
    std::function<void(QMenu*)> popupHook;
    // Called when the program ends (after the files are written). Default: leave the event loop.
    std::function<void()> onEnd;

    // ---- window properties in the runtime's units ----
    int Width() const { return widthTw_; } // twips
    void setWidth(int twips);
    int Left() const { return leftTw_; } // twips
    void setLeft(int twips);
    int Top() const { return topTw_; }
    void setTop(int twips);
    // Height with the caption and border, as the window manager frames the window.
    int Height() const { return heightTw_; }
    void setHeight(int twips);
    int ScaleWidth() const;  // inner width, pixels
    int ScaleHeight() const; // inner height, pixels
    long BackColor() const { return backColor_; }
    void setBackColor(long bgr);
    // The name of the page on screen, whole; the title bar shows at most its first
    // MaxTitleLength characters.
    QString Caption() const override;
    void showCaption(); // the title bar shows the store's page name
    // Page n's item in the page menu: it keeps the name whole and shows it bounded, as the title
    // bar does.
    void setPageItemName(int n, const QString& name);
    QString pageItemName(int n) const;
    int H() const; // height of a button
    // Mouse pointer of btn(0) (copied by buttons loaded later) and its custom icon (2 fish, 3 cat).
    int btnMousePointer = vbDefault;
    int btnMouseIcon = 0;
    void applyButtonPointer(PanelButton* b) const;

    // ---- startup (the load handler) ----
    // Runs the whole start. False when the program must end at once: another copy is running
    // (exitCode() 0) or the start failed and was reported (exitCode() not 0). An end asked for
    // while the start runs waits for it and is carried out before this returns.
    bool Form_Load();
    Splash* splash() const { return splash_; }
    bool hasEnded() const { return phase_ == Phase::Ended; }
    int exitCode() const { return exitCode_; }

    // ---- data files ----
    void CreateDefaultFiles();
    QString ReadPageName(int n);
    // Shows page n: read whole, the panel cleared, made the page on screen and shown, the
    // settings written through, then what there is to tell about its file. The start, a page
    // switch, a deletion and an import all show a page this way.
    void ReadPage(int n) override;
    // The same for a page already read (the start shows it under the splash).
    void showLoadedPage(const LoadedPage& page);
    void MakeWindowsDirCurrent() override;
    std::vector<ButtonEntry> entries() const;

    // ---- panel ----
    void LoadButton(int k);
    void UnloadButton(int k);
    void GrowPanel();
    void ShrinkPanel(int e);
    void VScroll1_Change();
    void VScroll1_Scroll();
    // The wheel over the button column: one button height per notch, through VScroll1.
    void columnWheel(int angleDelta);
    void Timer2_Timer();
    void Form_MouseDown(int button, int shift, int x, int y);
    void Form_MouseMove(int button, int shift, int x, int y);
    void back_MouseDown(int button, int shift, int x, int y);
    void back_MouseMove(int button, int shift, int x, int y);
    void table_MouseDown(int button, int shift, int x, int y);
    void table_MouseMove(int button, int shift, int x, int y);
    void Ltime_MouseDown(int button, int shift, int x, int y);
    void Ltime_MouseMove(int button, int shift, int x, int y);
    void end_Click();
    void end3_Click();
    // The unload: settings and the page on screen are written, each on its own, then the
    // program ends. interactive: a failed save asks whether to end anyway (menu, close box);
    // from outside (signals, session end) it is only reported, on standard error and as a
    // notification, and nothing waits. Returns false when the user chose to stay, and while the
    // start runs (the end then follows the start).
    bool Form_Unload(bool interactive = true);
    // Tells the user of each file a change of the store could not write (the one error box).
    // False when there was one.
    bool report(const Outcome& outcome) override;
    void tellSaveFailures(const std::vector<SaveFailure>& failures) override;
    // Writes the settings and the page on screen where they differ from their files, and tells.
    bool writeThrough();
    // The end without saving: timer, tooltip and the one-copy lock let go, then onEnd.
    void endProgram() override;
    // Scroll bar value kept within its maximum, table moved to match.
    void clampScroll();
    // Grows the panel by whole buttons until the scroll range brings the last button into view.
    // Runs whenever the column or the window's height changes, after the growth rules.
    void reachLastButton();
    // The window's height with its frame reaches from where the frame is to the bottom of the
    // work area; the viewport follows a change. The panel timer keeps it so.
    void fitToScreen();
    // The panel on its monitor (core/monitorrule.h): its frame at the top-left corner of what the
    // other programs' bars leave free there, as high as that; where the server has the frame
    // elsewhere (a window manager moved it), the frame is asked back. With auto-hide off and the
    // choice on, the left edge is kept free for it. The panel timer keeps it so.
    void placeOnMonitor();
    std::optional<PanelPlace> panelPlace() const;
    // The pointer touches the left edge of the panel's monitor.
    bool atPanelEdge(QPoint pointer) const;
    // The panel's own choices read from their file at the start (a damaged file is told).
    void readPanelPrefs();

    // ---- buttons: faces, the column, the menus ----
    // Whether button index's target cannot be reached now (its drive or folder is away); the
    // button's dimming follows the answer, so that a medium that came or went shows at once.
    bool targetAway(int index) override;
    // The icon of a target without one of its own (its program's, else the shell's): drawn in
    // pic1 and recorded in e.
    void SetButtonIcon(const QString& path, ButtonEntry& e) override;
    void clearPic1() override;
    void drawPic1(plat::HICON h) override;
    void transferPicture(int k); // pic1 -> pic2 -> btn(k)
    void restoreButtonIcon(int i) override;
    QPixmap buttonPicture(int i) const override;
    QSize buttonSize() const override { return btn[0]->size(); }
    // Button k's target cannot be reached now: its face, dimmed, is never blank.
    void showUnavailableFace(int k);
    qreal faceRatio() const; // pixels per unit of the button faces
    void addControl(int k);
    void growPanelSteps12();
    void growPanelStep3() override;
    void buttonAdded() override;
    void buttonRetargeted(int k) override;
    void buttonRenamed() override;
    void btn_MouseDown(int index, int button, int shift, int x, int y);
    void btn_MouseMove(int index, int button, int shift, int x, int y);
    void main_Click();
    void main_MouseMove(int button, int shift, int x, int y);
    void ver_Click();
    void ONHELP_Click();

    // ---- buttons: editing (the handlers are the button controller's, buttons/buttoncontroller.h) ----
    // Button i leaves the page: the later buttons move up one place with their pictures, the
    // last control goes (btn(0) is hidden instead) and the panel shrinks. Every removal of a
    // button runs through here. False when i is not a button of the page.
    bool RemoveButton(int i) override;
    // Buttons i and j trade places, pictures included.
    bool SwapButtons(int i, int j) override;

    // ---- settings ----
    void skof_Click();
    // The pointer chosen in the settings (1 standard, 2 fish, 3 cat) for the buttons on the page.
    void applyPointerChoice(int choice);

    // ---- pages (the page menu's handlers are the page controller's, pages/pagecontroller.h) ----
    void clearPanel() override;
    void resetPanel();
    void showNewPage() override;
    void hideTip() override;

    // ---- the notification area ----
    void irun_Click();
    void orun_Click();
    bool parked() const; // the panel is hidden behind its icon

    // ---- shown by a later start, and the keyboard ----
    // A later start asked for the panel: it comes back from the notification area and from
    // auto-hide, rises, stays until the pointer has been over it and left, and takes the
    // keyboard with a mark on the first button of the page.
    void showFromOutside();
    // The answer to a later start's request, one line: "show" shows the panel (after the start
    // when it still starts); "import DEADLINE" with an exported text as its payload replaces
    // the data files by it and shows them, unless the later start has given up by then
    // (DEADLINE in plat::machineMilliseconds()). "ok", "busy" (still starting: ask again), or
    // "error " and why.
    QByteArray answerLaterStart(const QByteArray& request, const QByteArray& payload = QByteArray());
    // Replaces the data files by an exported text (named shownName in messages) and shows what
    // they hold now. Empty when it worked, else why nothing was changed (or what was).
    QString importFromOutside(const QByteArray& text, const QString& shownName);
    // Reads the settings, the page names and the page on screen again from the data files.
    void reloadDataFiles();
    // Shown now, the panel stays until the pointer has been over it and left, auto-hide or not.
    void holdShown();
    bool heldShown() const { return holdShown_; }
    bool keyboardMode() const { return keyboardMode_; }
    int markedButton() const { return marked_; } // -1: none
    // Ends the keyboard mode; giveBack: the window that had the keyboard gets it again.
    void leaveKeyboard(bool giveBack);
    // The page menu's check mark is on the page on screen.
    void markPageOnScreen();

  signals:
    // The buttons of the page no longer stand where they stood: a button was removed or the
    // page was cleared for another. Windows that hold a button's index let go of it.
    void buttonsShifted();
    // A button was added to the page or given another name; the others stand where they stood.
    void captionsChanged();
    // A click on the clock asks for page n (the next one, or the one before).
    void pageAsked(int n);
    // Button index was clicked, or chosen with the keyboard.
    void buttonClicked(int index);
    // Files were dropped on the panel (the handle is released by whoever takes it).
    void filesDropped(plat::HDROP drop);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    // The pointer went to another window (or one came over the panel): no box stays behind.
    void leaveEvent(QEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void changeEvent(QEvent* e) override;
    void showEvent(QShowEvent* e) override;

  private:
    void createControls();
    void createMenus();
    void initialLayout();
    void showProgress();
    void closeSplash();
    void finishEmptyFirstPage();
    void finishLoadedFirstPage();
    void layoutAfterLoad();
    // The viewport and the scroll range after the window's inner height changed by delta.
    void followHeight(int delta);
    // While it lives, the button column is hidden and the panel not painted: buttons are made or
    // removed without the window looking for the one under the pointer or painting each one, and
    // the full column is shown and painted once at the end.
    class ColumnFill {
      public:
        explicit ColumnFill(FileZelnori& w);
        ~ColumnFill();
        ColumnFill(const ColumnFill&) = delete;
        ColumnFill& operator=(const ColumnFill&) = delete;

      private:
        FileZelnori& w_;
        bool shown_;
        bool updates_;
    };
    // Builds the buttons of the store's page on screen; startup adds the splash texts and its
    // own growth test.
    void loadButtons(const std::vector<bool>& unavailable, bool startup);
    void showEmptyPage();
    // Tells the user about a page whose file was damaged or unreadable (now, or after the splash).
    void tellAboutPage(const LoadedPage& page);
    void notice(const QString& text, const QString& title);
    bool startUp();
    void failStart(const QString& text);
    void applyMousePointerSetting(int value);

    int widthTw_ = 1000;
    int leftTw_ = 0;
    int topTw_ = 0;
    int heightTw_ = 0;
    long backColor_ = 0x800000;
    Splash* splash_ = nullptr;
    frmmain* frmmain_ = nullptr;
    // Where the program is between its start and its end. The window is made running; the start
    // (Form_Load) runs from Starting back to Running, an end saves in Saving and then is Ended,
    // or goes back to Running when the user declines to end. enterPhase() checks each step.
    enum class Phase { Starting, Running, Saving, Ended };
    Phase phase_ = Phase::Running;
    void enterPhase(Phase next);
    bool endingOrEnded() const { return phase_ == Phase::Saving || phase_ == Phase::Ended; }
    // An end asked for while the start ran, carried out when it has shown what it read.
    enum class EndAsked { No, ByUser, FromOutside };
    EndAsked endAskedWhileStarting_ = EndAsked::No;
    bool outsideEndWhileAsking_ = false; // Saving: an end from outside came while the user was asked
    int exitCode_ = 0;
    // Button faces by icon file and index, kept across page loads (made on first use).
    std::shared_ptr<FaceCache> faces_;
    FaceCache& faces();
    // Writes the faces drawn anew to the cache file, once the program idles after a page load.
    void keepFacesSoon();
    bool faceSaveDue_ = false;
    // Buttons unloaded from their slot, hidden and kept for the next load of the same slot: a
    // page switch then makes and destroys no widgets for the slots both pages use.
    std::vector<PanelButton*> parked_;
    // Notices of the start, shown once the splash has gone.
    std::vector<std::pair<QString, QString>> startNotices_;
    bool laidOut_ = false;        // the fixed controls have their places
    int wheelRest_ = 0;           // eighths of a degree short of a whole notch
    bool pointerAtEdge_ = false;  // on the last tick, the pointer touched the left screen edge
    bool showAfterStart_ = false; // a later start asked for the panel while it started
    bool holdShown_ = false;      // shown from outside: stays until the pointer has come and gone
    bool pointerCame_ = false;    // ... and the pointer has been over it since
    // The keyboard mode: the marked button, the window that had the keyboard before, and the
    // letters typed in a row (with the clock's time of the last one).
    bool keyboardMode_ = false;
    int marked_ = -1;
    quint32 keyboardFrom_ = 0;
    QString typed_;
    double typedAt_ = 0;
    void markButton(int k);
    void enterKeyboard();
    void jumpToCaption(const QString& letters);
    // The marked button's menu pops up beside it rather than at the pointer.
    std::optional<QPoint> popupAt_;
};

// The title bar shows at most this many characters of a page name.
constexpr int MaxTitleLength = 260;
// A page name as a title or menu item shows it: at most MaxTitleLength characters, then "…".
QString boundedTitle(const QString& name);

// CenterForm: places a form in the middle of the screen.
void CenterForm(QWidget* form);
// Wait: processes window events until the given seconds have passed on the clock.
void Wait(double seconds);

// The main window of the running program (nullptr before it exists).
FileZelnori* mainWindow();

} // namespace core
