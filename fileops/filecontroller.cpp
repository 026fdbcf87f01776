/*
 * Makes the window's one file controller and ties the button menu to it. filesOf first looks for a
 * direct child of the window named "fileops", the name the constructor gives itself, and returns
 * it, so repeated calls never make a second controller. Only when none is found does it build one,
 * with the window serving as both panel view and column view, connect each menu action to its
 * handler and pass the window's buttonsShifted signal on.
 */
#include "fileops/filecontroller.h"
#include "buttons/buttoncontroller.h"
#include "core/filezelnori.h"
#include "fileops/cifile.h"
#include <QAction>

namespace fileops {

FileController::FileController(core::Store& store, core::PanelView& view, core::ColumnView& column,
                               buttons::ButtonController& buttons, QObject* parent)
    : QObject(parent), store_(store), view_(view), column_(column), buttons_(buttons) {
    setObjectName(QStringLiteral("fileops"));
}

// Null once the dialog has closed, since a closed dialog deletes itself and the QPointer follows.
CIFile* FileController::copyDialog() const {
    return copyDialog_;
}

FileController& filesOf(core::FileZelnori& w) {
    if (auto* made = w.findChild<FileController*>(QStringLiteral("fileops"), Qt::FindDirectChildrenOnly))
        return *made;
    auto* c = new FileController(w.store, w, w, buttons::buttonsOf(w), &w);
    const auto on = [c](QAction* item, void (FileController::*handler)()) {
        QObject::connect(item, &QAction::triggered, c, handler);
    };
    on(w.Ccopyfile, &FileController::Ccopyfile_Click);
    on(w.Cidofile, &FileController::Cidofile_Click);
    on(w.Cdelfile, &FileController::Cdelfile_Click);
    on(w.rnm, &FileController::rnm_Click);
    on(w.Cnewfile, &FileController::Cnewfile_Click);
    // Both new-file menu items lead to the same handler.
    on(w.Cnewfile3, &FileController::Cnewfile_Click);
    on(w.chico, &FileController::chico_Click);
    on(w.Cshortkat, &FileController::Cshortkat_Click);
    on(w.Kzuke, &FileController::Kzuke_Click);
    on(w.Czoku, &FileController::Czoku_Click);
    on(w.Ckabe, &FileController::Ckabe_Click);
    on(w.Dkabe, &FileController::Dkabe_Click);
    on(w.CViewer, &FileController::CViewer_Click);
    on(w.CPRINT, &FileController::CPRINT_Click);
    on(w.SETPRINT, &FileController::SETPRINT_Click);
    QObject::connect(&w, &core::FileZelnori::buttonsShifted, c, &FileController::buttonsShifted);
    return *c;
}

} // namespace fileops
