#pragma once
// Puts the store of a test in a given state without going through a handler: the page on
// screen as if its file held these buttons (nothing is written), settings as if just changed.
#include "core/store.h"
#include <vector>

namespace testenv {

// The page on screen holds these buttons, as if its file had held them.
void showButtons(core::Store& store, std::vector<core::ButtonEntry> buttons);
// Button i (appended when i is the count) takes e.
void putButton(core::Store& store, int i, const core::ButtonEntry& e);
// One field of button i (appended when i is the count).
template <class T>
void setButtonField(core::Store& store, int i, T core::ButtonEntry::*field, const T& value) {
    core::ButtonEntry e = store.page().entry(i);
    e.*field = value;
    putButton(store, i, e);
}
// The page on screen takes another name in memory only: the next change or the end writes it.
void renameInMemory(core::Store& store, const QString& name);
// The page keeps its first n buttons (empty ones are added up to n).
void setButtonCount(core::Store& store, int n);
// One setting changed in memory; the next change or the end writes it.
template <class T> void setOption(core::Store& store, T core::Settings::*field, const T& value) {
    core::Settings s = store.settings();
    s.*field = value;
    store.setSettings(s, core::Store::Write::Later);
}

// The page count, as if the settings file had said so.
void setPageCount(core::Store& store, int n);

} // namespace testenv
