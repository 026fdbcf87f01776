#pragma once
// The menus' tools: the file search, the properties of a button's target, Windows' own tools
// started from the Windows directory, and the Windows exit.
#include "core/panelview.h"
#include "core/store.h"
#include <QObject>

class QAction;

namespace core {
class FileZelnori;
}
namespace buttons {
class ButtonController;
}

namespace pages {

class ToolController : public QObject {
    Q_OBJECT
  public:
    ToolController(core::Store& store, core::PanelView& view, core::ColumnView& column,
                   buttons::ButtonController& buttons, QObject* parent = nullptr);

    core::ColumnView& column() { return column_; }
    buttons::ButtonController& buttons() { return buttons_; }

    // ---- the file search and the properties ----
    void ken1_Click();
    void ken2_Click();
    void ken3_Click();
    void prop_Click();

    // ---- Windows' own tools ----
    void conpane_Click(), progman_Click(), winfile_Click(), exp_Click(), MAnotepad_Click(), MAwrite_Click(),
        MDdefrag_Click(), MDdrvspace_Click(), MDscandisk_Click(), MAcalc_Click(), MAcdplayer_Click(),
        MAmplayer_Click(), MApbrush_Click(), MAtaskman_Click(), MAdialer_Click();
    // The tools' menu items, whose texts name the tools in messages.
    struct ToolItems {
        const QAction *conpane = nullptr, *progman = nullptr, *winfile = nullptr, *exp = nullptr,
                      *MAnotepad = nullptr, *MAwrite = nullptr, *MDdefrag = nullptr, *MDdrvspace = nullptr,
                      *MDscandisk = nullptr, *MAcalc = nullptr, *MAcdplayer = nullptr, *MAmplayer = nullptr,
                      *MApbrush = nullptr, *MAtaskman = nullptr, *MAdialer = nullptr;
    };
    ToolItems items;

    // ---- the Windows exit: the state is saved first ----
    void exwin_Click();
    void exwin2_Click();

  private:
    // Starts the tool at the Windows directory plus program ("\CALC.exe") in a window style.
    void startTool(const QAction* item, const QString& program, int style);

    core::Store& store_;
    core::PanelView& view_;
    core::ColumnView& column_;
    buttons::ButtonController& buttons_;
};

// The window's tool controller, made and connected to the menus on first use.
ToolController& toolsOf(core::FileZelnori& w);

} // namespace pages
