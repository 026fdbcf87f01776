#pragma once
// The button menu's file operations on a button's target: copy, move, delete and rename; the
// icon chooser; new files; shortcuts; file types; attributes; wallpaper; the quick viewer and
// printing. The store makes each change to a button; the column shows it.
#include "core/panelview.h"
#include "core/store.h"
#include <QObject>
#include <QPointer>

namespace core {
class FileZelnori;
}
namespace plat {
class RichTextBox;
}
namespace buttons {
class ButtonController;
}

namespace fileops {

class CIFile;

class FileController : public QObject {
    Q_OBJECT
  public:
    FileController(core::Store& store, core::PanelView& view, core::ColumnView& column,
                   buttons::ButtonController& buttons, QObject* parent = nullptr);

    core::Store& store() { return store_; }
    core::PanelView& view() { return view_; }
    core::ColumnView& column() { return column_; }
    buttons::ButtonController& buttons() { return buttons_; }

    // ---- copy, move, delete and rename of the target ----
    void Ccopyfile_Click();
    void Cidofile_Click();
    void Cdelfile_Click();
    void rnm_Click();
    bool moveMode = false;      // the copy dialog moves instead of copying
    CIFile* copyDialog() const; // the copy dialog while it is open

    // ---- new files, the icon chooser, shortcuts, file types, attributes ----
    void Cnewfile_Click();
    void chico_Click();
    int iconBtn = 0; // the button whose icon the chooser changes
    void Cshortkat_Click();
    void Kzuke_Click();
    void Czoku_Click();

    // ---- wallpaper, viewer and printing ----
    void Ckabe_Click();
    void Dkabe_Click();
    void CViewer_Click();
    void CPRINT_Click();
    void SETPRINT_Click();
    plat::RichTextBox* rt = nullptr; // print buffer, made on first use, never shown

  signals:
    // The window's: the buttons of the page moved; the copy dialog lets go of its button.
    void buttonsShifted();

  private:
    void openCopyDialog(bool move);

    core::Store& store_;
    core::PanelView& view_;
    core::ColumnView& column_;
    buttons::ButtonController& buttons_;
    QPointer<CIFile> copyDialog_;
};

// The window's file controller, made and connected to the button menu on first use.
FileController& filesOf(core::FileZelnori& w);

} // namespace fileops
