/*
 * Puts a test's store into a chosen state without running a handler. Each helper starts from the
 * store's current page or settings, changes one part and hands the result back through showPage or
 * settingsRead. Page edits are shown with Write::Later, so nothing reaches the files at once.
 */
#include "support/storeedit.h"

namespace testenv {

void showButtons(core::Store& store, std::vector<core::ButtonEntry> buttons) {
    core::LoadedPage p;
    p.number = store.curPage();
    p.name = store.pageName();
    // Every button is marked available, one mark per button.
    p.unavailable.assign(buttons.size(), false);
    p.buttons = std::move(buttons);
    // Not stored as empty: the settings stay as they are.
    p.storedEmpty = false;
    store.showPage(p, core::Store::Write::Later);
}

void renameInMemory(core::Store& store, const QString& name) {
    core::LoadedPage p;
    p.number = store.curPage();
    p.name = name;
    p.buttons = store.page().entries();
    p.unavailable.assign(p.buttons.size(), false);
    p.storedEmpty = false;
    store.showPage(p, core::Store::Write::Later);
}

void putButton(core::Store& store, int i, const core::ButtonEntry& e) {
    std::vector<core::ButtonEntry> buttons = store.page().entries();
    // An index at or past the count grows the list with default entries, so any gap before i is
    // filled with blank buttons.
    if (size_t(i) >= buttons.size()) buttons.resize(size_t(i) + 1);
    buttons[size_t(i)] = e;
    showButtons(store, std::move(buttons));
}

void setButtonCount(core::Store& store, int n) {
    std::vector<core::ButtonEntry> buttons = store.page().entries();
    // Drops the buttons past n, or appends default ones up to n.
    buttons.resize(size_t(n));
    showButtons(store, std::move(buttons));
}

void setPageCount(core::Store& store, int n) {
    core::Settings s = store.settings();
    s.pageCount = n;
    // This goes through settingsRead, as for a settings file just read, not through setSettings.
    store.settingsRead(s, false);
}

} // namespace testenv
