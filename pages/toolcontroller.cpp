/*
 * Creates the window's single tool controller and wires the menus to it. toolsOf looks for an
 * existing direct child named "tools". If none exists, it creates one from the window's store, the
 * window, which serves as both the panel view and the column view, and its button controller. It
 * then fills items, whose texts startTool uses in messages, and connects each menu action's
 * triggered signal to its handler. Later calls return that same controller, so the menus are
 * connected only once.
 */
#include "pages/toolcontroller.h"
#include "buttons/buttoncontroller.h"
#include "core/filezelnori.h"
#include <QAction>

namespace pages {

ToolController::ToolController(core::Store& store, core::PanelView& view, core::ColumnView& column,
                               buttons::ButtonController& buttons, QObject* parent)
    : QObject(parent), store_(store), view_(view), column_(column), buttons_(buttons) {
    // toolsOf finds the controller again by this name.
    setObjectName(QStringLiteral("tools"));
}

ToolController& toolsOf(core::FileZelnori& w) {
    if (auto* made = w.findChild<ToolController*>(QStringLiteral("tools"), Qt::FindDirectChildrenOnly))
        return *made;
    auto* c = new ToolController(w.store, w, w, buttons::buttonsOf(w), &w);
    // items must be filled before any tool click, because startTool reads the item's text for its
    // error message.
    c->items = {w.conpane,    w.progman,   w.winfile,    w.exp,        w.MAnotepad,
                w.MAwrite,    w.MDdefrag,  w.MDdrvspace, w.MDscandisk, w.MAcalc,
                w.MAcdplayer, w.MAmplayer, w.MApbrush,   w.MAtaskman,  w.MAdialer};
    // The controller is the receiver, so each connection ends when the controller is destroyed.
    const auto on = [c](QAction* item, void (ToolController::*handler)()) {
        QObject::connect(item, &QAction::triggered, c, handler);
    };
    on(w.ken1, &ToolController::ken1_Click);
    on(w.ken2, &ToolController::ken2_Click);
    on(w.ken3, &ToolController::ken3_Click);
    on(w.prop, &ToolController::prop_Click);
    on(w.exwin, &ToolController::exwin_Click);
    on(w.exwin2, &ToolController::exwin2_Click);
    on(w.conpane, &ToolController::conpane_Click);
    on(w.progman, &ToolController::progman_Click);
    on(w.winfile, &ToolController::winfile_Click);
    on(w.exp, &ToolController::exp_Click);
    on(w.MAnotepad, &ToolController::MAnotepad_Click);
    on(w.MAwrite, &ToolController::MAwrite_Click);
    on(w.MDdefrag, &ToolController::MDdefrag_Click);
    on(w.MDdrvspace, &ToolController::MDdrvspace_Click);
    on(w.MDscandisk, &ToolController::MDscandisk_Click);
    on(w.MAcalc, &ToolController::MAcalc_Click);
    on(w.MAcdplayer, &ToolController::MAcdplayer_Click);
    on(w.MAmplayer, &ToolController::MAmplayer_Click);
    on(w.MApbrush, &ToolController::MApbrush_Click);
    on(w.MAtaskman, &ToolController::MAtaskman_Click);
    on(w.MAdialer, &ToolController::MAdialer_Click);
    return *c;
}

} // namespace pages
