// The column's side of a change to one button: a button added at the end, removed, swapped,
// retargeted or renamed by the store, and the dimming of a button whose target is away.
#include "core/filezelnori.h"
#include "platform/filesystem/errors.h"
#include "platform/filesystem/files.h"
#include "platform/filesystem/xdg.h"

namespace core {

void FileZelnori::addControl(int k) {
    if (k > 0)
        LoadButton(k);
    else
        btn[0]->show();
}

void FileZelnori::growPanelSteps12() {
    if (store.page().count() * H() >= panelMinHeight) GrowPanel();
    reachLastButton();
    back->resize(btn[0]->width() + 13, back->height());
    table->resize(back->width() - 9, table->height());
    VScroll1->move(back->width(), VScroll1->y());
    emit captionsChanged();
}

void FileZelnori::growPanelStep3() {
    VScroll1->setValue(VScroll1->maximum());
}

void FileZelnori::buttonAdded() {
    // The face drawn in pic1 goes on the new button.
    const int k = store.page().count() - 1;
    addControl(k);
    transferPicture(k);
    growPanelSteps12();
}

void FileZelnori::buttonRetargeted(int k) {
    transferPicture(k);
    btn[size_t(k)]->setUnavailable(false);
    emit captionsChanged();
}

void FileZelnori::buttonRenamed() {
    emit captionsChanged();
}

QPixmap FileZelnori::buttonPicture(int i) const {
    return i >= 0 && size_t(i) < btn.size() && btn[size_t(i)] ? btn[size_t(i)]->picture() : QPixmap();
}

bool FileZelnori::RemoveButton(int i) {
    if (!store.page().valid(i)) return false;
    if (store.buttonChangeRefusal() != Refusal::None) return false; // locked: the faces stay too
    for (int k = i; k < store.page().count() - 1; ++k) {
        btn[size_t(k)]->setPicture(btn[size_t(k + 1)]->picture());
        btn[size_t(k)]->setUnavailable(btn[size_t(k + 1)]->unavailable());
    }
    const Outcome out = store.removeButton(i);
    if (store.page().count() == 0) {
        btn[0]->hide();
        btn[0]->setPicture(QPixmap());
    } else {
        UnloadButton(store.page().count());
    }
    // Also on an emptied page: a column that had grown gives its scroll range back.
    ShrinkPanel(store.page().count());
    emit buttonsShifted();
    report(out);
    return true;
}

bool FileZelnori::SwapButtons(int i, int j) {
    if (!store.page().valid(i) || !store.page().valid(j)) return false;
    if (store.buttonChangeRefusal() != Refusal::None) return false; // locked: the faces stay too
    const Outcome out = store.swapButtons(i, j);
    const QPixmap pic = btn[size_t(i)]->picture();
    btn[size_t(i)]->setPicture(btn[size_t(j)]->picture());
    btn[size_t(j)]->setPicture(pic);
    const bool dim = btn[size_t(i)]->unavailable();
    btn[size_t(i)]->setUnavailable(btn[size_t(j)]->unavailable());
    btn[size_t(j)]->setUnavailable(dim);
    report(out);
    return true;
}

bool FileZelnori::targetAway(int index) {
    // The target resolved once answers both questions.
    bool away = false;
    try {
        const plat::Location target = plat::resolve(store.page().path(index));
        away = !plat::DirExists(target, 62) && targetUnreachable(target);
    } catch (const plat::RuntimeError&) {
        // a name no drive can hold: not away, the click tells what is wrong
    }
    PanelButton* b = size_t(index) < btn.size() ? btn[size_t(index)] : nullptr;
    if (b && b->unavailable() != away) {
        b->setUnavailable(away);
        if (away)
            showUnavailableFace(index);
        else
            restoreButtonIcon(index); // the icon file may have come with the medium
    }
    return away;
}

} // namespace core
