/*
 * Makes the window's single button controller and hands it its inputs. buttonsOf looks for a
 * direct child of the window named "buttons" and returns it, so later calls reuse one controller
 * instead of wiring a second. On first use it makes that child and connects the window's menu
 * items, button clicks, drops and the two change signals to it. swapDialog reads the pointer the
 * editing code sets when it opens the swap dialog.
 */
#include "buttons/buttoncontroller.h"
#include "buttons/btnchange.h"
#include "core/filezelnori.h"
#include <QAction>

namespace buttons {

ButtonController::ButtonController(core::Store& store, core::PanelView& view, core::ColumnView& column,
                                   QObject* parent)
    : QObject(parent), store_(store), view_(view), column_(column) {
    // This name is what buttonsOf matches on, so it must stay in step with the lookup there.
    setObjectName(QStringLiteral("buttons"));
}

btnchange* ButtonController::swapDialog() const {
    // A QPointer turns null by itself once the dialog is deleted, and the dialog deletes itself on
    // close, so callers get null after it closes.
    return swapDialog_;
}

ButtonController& buttonsOf(core::FileZelnori& w) {
    // Only direct children are searched, so a controller made elsewhere in the window's tree is
    // not picked up.
    if (auto* made = w.findChild<ButtonController*>(QStringLiteral("buttons"), Qt::FindDirectChildrenOnly))
        return *made;
    // The window serves as the panel view, the column view and the parent, so the controller is
    // destroyed with it.
    auto* c = new ButtonController(w.store, w, w, &w);
    const auto on = [c](QAction* item, void (ButtonController::*handler)()) {
        QObject::connect(item, &QAction::triggered, c, handler);
    };
    // Each item of the panel menu and its twin in the main menu go to the same handler.
    on(w.filein, &ButtonController::filein_Click);
    on(w.filein3, &ButtonController::filein_Click);
    on(w.foldin, &ButtonController::foldin_Click);
    on(w.foldin3, &ButtonController::foldin_Click);
    on(w.Gfilecaption, &ButtonController::Gfilecaption_Click);
    on(w.filechange, &ButtonController::filechange_Click);
    on(w.del, &ButtonController::del_Click);
    on(w.Btchange, &ButtonController::Btchange_Click);
    on(w.tch, &ButtonController::tch_Click);
    QObject::connect(&w, &core::FileZelnori::buttonClicked, c, &ButtonController::btn_Click);
    // The drop handle is passed on in the form WinMsg1_Message takes, with the message number it
    // expects.
    QObject::connect(&w, &core::FileZelnori::filesDropped, c,
                     [c](plat::HDROP drop) { c->WinMsg1_Message(0x233, drop); });
    // Signal-to-signal connections re-emit the window's signals from the controller, which is
    // where the swap dialog listens.
    QObject::connect(&w, &core::FileZelnori::buttonsShifted, c, &ButtonController::buttonsShifted);
    QObject::connect(&w, &core::FileZelnori::captionsChanged, c, &ButtonController::captionsChanged);
    return *c;
}

} // namespace buttons
