#pragma once
// What a subsystem's handlers may ask of the main window: the panel's side of a change the
// store made. The handlers live on controllers in their own folders; the window implements
// these.
#include "core/buttonmodel.h"
#include "core/store.h"
#include "platform/formats/icons.h"
#include <QPixmap>
#include <QSize>
#include <QString>
#include <vector>

class QWidget;

namespace core {

// The page as a whole: what the page menu's handlers ask.
class PanelView {
  public:
    virtual ~PanelView() = default;
    // No tooltip stays up while a handler runs.
    virtual void hideTip() = 0;
    // The buttons of the page leave the panel (the store's page is replaced next, or has been).
    virtual void clearPanel() = 0;
    // Shows page n: read whole, the panel cleared, shown, written through, then told.
    virtual void ReadPage(int n) = 0;
    // The store has made a new, empty page the page on screen.
    virtual void showNewPage() = 0;
    // The name of the page on screen.
    virtual QString Caption() const = 0;
    // The Windows directory becomes the current one, as file handlers expect.
    virtual void MakeWindowsDirCurrent() = 0;
    // Tells the user of each file a change could not write; false when there was one.
    virtual bool report(const Outcome& outcome) = 0;
    virtual void tellSaveFailures(const std::vector<SaveFailure>& failures) = 0;
};

// The column of buttons: what the handlers of the button menu, registration and the file
// operations ask after the store made a change to one button.
class ColumnView {
  public:
    virtual ~ColumnView() = default;
    // The window the handlers' dialogs belong to.
    virtual QWidget* dialogParent() = 0;
    // The button whose menu was opened last (or that was pressed last).
    virtual int selectedButton() const = 0;
    // The Windows and system directories ("C:\WINDOWS", "C:\WINDOWS\SYSTEM").
    virtual QString windowsDir() const = 0;
    virtual QString systemDir() const = 0;

    // Faces are drawn in a scratch picture first: cleared, an icon drawn in it, or the icon a
    // target without one of its own takes (its program's, else the shell's), recorded in e.
    virtual void clearPic1() = 0;
    virtual void drawPic1(plat::HICON h) = 0;
    virtual void SetButtonIcon(const QString& path, ButtonEntry& e) = 0;
    // Button i's face is drawn again from its recorded icon file and index.
    virtual void restoreButtonIcon(int i) = 0;
    virtual QPixmap buttonPicture(int i) const = 0;
    // The size of a button of the column, in pixels.
    virtual QSize buttonSize() const = 0;

    // The store added a button at the end of the page: it gets the scratch picture's face and
    // the panel grows to show it.
    virtual void buttonAdded() = 0;
    // The store gave button k another target: it gets the scratch picture's face.
    virtual void buttonRetargeted(int k) = 0;
    // The store gave a button another name.
    virtual void buttonRenamed() = 0;
    // The column scrolls to its last button.
    virtual void growPanelStep3() = 0;
    // Button i leaves the page (through the store), the later ones move up; false when i is
    // not a button of the page.
    virtual bool RemoveButton(int i) = 0;
    // Buttons i and j trade places (through the store), faces included.
    virtual bool SwapButtons(int i, int j) = 0;
    // Whether button i's target cannot be reached now; its face follows the answer.
    virtual bool targetAway(int i) = 0;
    // The program ends without saving (the Windows exit has saved first).
    virtual void endProgram() = 0;
};

} // namespace core
