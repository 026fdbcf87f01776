#pragma once
// The buttons of the page on screen, in order: for each its target, icon file, caption and icon
// index (one ButtonEntry). The table knows nothing of controls: the main window shows entry i on
// btn(i). Only the store changes the table of the page on screen; it reads as a const table.
#include "core/datafiles.h"
#include <QString>
#include <vector>

namespace core {

class ButtonModel {
  public:
    static constexpr int Capacity = 1000; // entries 0 to 999

    int count() const { return int(entries_.size()); }
    bool valid(int i) const { return i >= 0 && i < count(); }
    // Entry i; an empty entry for an index outside the table.
    const ButtonEntry& entry(int i) const;
    const QString& path(int i) const { return entry(i).path; }
    const QString& iconFile(int i) const { return entry(i).iconFile; }
    const QString& caption(int i) const { return entry(i).caption; }
    int iconIndex(int i) const { return entry(i).iconIndex; }
    const std::vector<ButtonEntry>& entries() const { return entries_; }
    // Index of the first entry whose target is exactly path (case and all), or -1.
    int find(const QString& path) const;

    // A new last entry. False, and nothing changes, when the table is at its capacity.
    bool append(const ButtonEntry& e);
    // Entry i replaced. False, and nothing changes, when i is not a valid entry.
    bool set(int i, const ButtonEntry& e);
    // Entry i leaves the table: every later entry moves up one place. False, and nothing
    // changes, when i is not a valid entry.
    bool remove(int i);
    // Entries i and j trade places. False, and nothing changes, unless both are valid.
    bool swap(int i, int j);
    // The table holds these entries (at most Capacity), in order.
    void assign(std::vector<ButtonEntry> entries);
    void clear() { entries_.clear(); }

  private:
    std::vector<ButtonEntry> entries_;
};

} // namespace core
