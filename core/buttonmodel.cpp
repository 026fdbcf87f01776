/*
 * ButtonModel is kept in one vector. Reads outside the table fall back to a single shared empty
 * entry, so every accessor can return a reference.
 */
#include "core/buttonmodel.h"
#include <utility>

namespace core {

const ButtonEntry& ButtonModel::entry(int i) const {
    // A function-local static, so the reference it gives outlives the call.
    static const ButtonEntry none;
    return valid(i) ? entries_[size_t(i)] : none;
}

int ButtonModel::find(const QString& path) const {
    for (int i = 0; i < count(); ++i)
        if (entries_[size_t(i)].path == path) return i;
    return -1;
}

bool ButtonModel::append(const ButtonEntry& e) {
    if (count() >= Capacity) return false;
    entries_.push_back(e);
    return true;
}

bool ButtonModel::set(int i, const ButtonEntry& e) {
    if (!valid(i)) return false;
    entries_[size_t(i)] = e;
    return true;
}

bool ButtonModel::remove(int i) {
    if (!valid(i)) return false;
    entries_.erase(entries_.begin() + i);
    return true;
}

bool ButtonModel::swap(int i, int j) {
    if (!valid(i) || !valid(j)) return false;
    std::swap(entries_[size_t(i)], entries_[size_t(j)]);
    return true;
}

void ButtonModel::assign(std::vector<ButtonEntry> entries) {
    // Extra entries are cut off: of 1005 given, the first 1000 are kept.
    if (entries.size() > size_t(Capacity)) entries.resize(size_t(Capacity));
    entries_ = std::move(entries);
}

} // namespace core
