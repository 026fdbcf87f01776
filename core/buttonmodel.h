#pragma once
// The button table of the page on screen: for each button its target, icon file, caption and
// icon index; entries 0 to btnCount - 1 are valid, the rest are empty. The table knows nothing
// of controls: the main window shows entry i on btn(i) and keeps the two in step.
#include "core/datafiles.h"
#include <QString>
#include <array>
#include <vector>

namespace core {

class ButtonModel {
  public:
    static constexpr int Capacity = 1000; // entries 0 to 999

    std::array<QString, Capacity> btnPath;
    std::array<QString, Capacity> btnIconFile;
    std::array<QString, Capacity> btnCaption;
    std::array<int, Capacity> btnIconIndex{};
    int btnCount = 0;

    bool valid(int i) const { return i >= 0 && i < btnCount; }
    ButtonEntry entry(int i) const;
    // Fills slot i (0 to Capacity - 1); the count is the caller's.
    void setEntry(int i, const ButtonEntry& e);
    // Entries 0 to btnCount - 1 in order.
    std::vector<ButtonEntry> entries() const;
    // Index of the first entry whose target is exactly path (case and all), or -1.
    int find(const QString& path) const;

    // Entry i leaves the table: every later entry moves up one place, the last one is cleared
    // and the count drops by one. False, and nothing changes, when i is not a valid entry.
    bool remove(int i);
    // Entries i and j trade places. False, and nothing changes, unless both are valid.
    bool swap(int i, int j);
    // Every entry cleared, the count 0.
    void clear();
};

} // namespace core
