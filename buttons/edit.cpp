// Editing the buttons of the page. Only the table and the controls change; the page file takes
// the change when the page is saved.
#include "core/filezelnori.h"

namespace core {

bool FileZelnori::RemoveButton(int i) {
    if (!buttons.valid(i)) return false;
    for (int k = i; k < btnCount - 1; ++k)
        btn[size_t(k)]->setPicture(btn[size_t(k + 1)]->picture());
    buttons.remove(i);
    if (btnCount == 0) {
        btn[0]->hide();
        btn[0]->setPicture(QPixmap());
    } else {
        UnloadButton(btnCount);
    }
    // Also on an emptied page: a column that had grown gives its scroll range back.
    ShrinkPanel(btnCount);
    emit buttonsShifted();
    return true;
}

bool FileZelnori::SwapButtons(int i, int j) {
    if (!buttons.swap(i, j)) return false;
    const QPixmap pic = btn[size_t(i)]->picture();
    btn[size_t(i)]->setPicture(btn[size_t(j)]->picture());
    btn[size_t(j)]->setPicture(pic);
    return true;
}

} // namespace core
