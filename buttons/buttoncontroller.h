#pragma once
// Registering, launching and editing buttons: the open-file and folder dialogs, files dropped
// on the panel, a click on a button, archive extraction, and the button menu's editing items.
// The store makes each change and writes it through; the column shows it.
#include "core/panelview.h"
#include "core/store.h"
#include "platform/desktop/dragdrop.h"
#include <QObject>
#include <QPointer>

namespace core {
class FileZelnori;
}

namespace buttons {

class btnchange;

// The variants of the archive extraction flow, by caller.
enum class ExtractVariant { Click, Register, Drop, Change };

class ButtonController : public QObject {
    Q_OBJECT
  public:
    ButtonController(core::Store& store, core::PanelView& view, core::ColumnView& column,
                     QObject* parent = nullptr);

    core::Store& store() { return store_; }
    core::ColumnView& column() { return column_; }

    // ---- launching ----
    void btn_Click(int index);
    void Gfilecaption_Click();
    void ExtractArchive(const QString& path, ExtractVariant variant, plat::HDROP drop = 0);

    // ---- registering ----
    void RegisterFile(const QString& path);
    void filein_Click();
    void foldin_Click();
    void WinMsg1_Message(unsigned msg, plat::HDROP wParam);
    // Tells why the store refused a target; false for Refusal::None.
    bool refuse(core::Refusal why, const QString& path, bool systemModal);
    // The store adds e; the face drawn in the scratch picture goes on its new button. False
    // when refused.
    bool addButton(const core::ButtonEntry& e, bool systemModal);
    // Registers a folder button (dialog and drop). False when refused.
    bool registerFolder(const QString& path, bool systemModal);
    // Registers a file button whose path is known not to be an archive. False when refused.
    bool registerPlainFile(const QString& path, bool systemModal);

    // ---- editing ----
    void filechange_Click();
    void del_Click();
    void tch_Click();
    void Btchange_Click();
    btnchange* swapDialog() const; // the swap dialog while it is open

  signals:
    // The window's: the buttons of the page moved (a removal, another page), or one was added
    // or renamed. Dialogs that hold a button's index follow.
    void buttonsShifted();
    void captionsChanged();

  private:
    core::Store& store_;
    core::PanelView& view_;
    core::ColumnView& column_;
    QPointer<btnchange> swapDialog_;
};

// The window's button controller, made and connected to the menus, the buttons and drops on
// first use.
ButtonController& buttonsOf(core::FileZelnori& w);

} // namespace buttons
