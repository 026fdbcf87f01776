#include "buttonmodel.h"
#include <utility>

namespace core {

ButtonEntry ButtonModel::entry(int i) const {
    const auto k = size_t(i);
    return {btnPath[k], btnIconFile[k], btnCaption[k], btnIconIndex[k]};
}

void ButtonModel::setEntry(int i, const ButtonEntry& e) {
    const auto k = size_t(i);
    btnPath[k] = e.path;
    btnIconFile[k] = e.iconFile;
    btnCaption[k] = e.caption;
    btnIconIndex[k] = e.iconIndex;
}

std::vector<ButtonEntry> ButtonModel::entries() const {
    std::vector<ButtonEntry> out;
    out.reserve(size_t(std::max(btnCount, 0)));
    for (int i = 0; i < btnCount; ++i)
        out.push_back(entry(i));
    return out;
}

int ButtonModel::find(const QString& path) const {
    for (int i = 0; i < btnCount; ++i)
        if (btnPath[size_t(i)] == path) return i;
    return -1;
}

bool ButtonModel::remove(int i) {
    if (!valid(i)) return false;
    for (int k = i; k < btnCount - 1; ++k) {
        const auto a = size_t(k), b = size_t(k + 1);
        btnPath[a] = std::move(btnPath[b]);
        btnCaption[a] = std::move(btnCaption[b]);
        btnIconIndex[a] = btnIconIndex[b];
        btnIconFile[a] = std::move(btnIconFile[b]);
    }
    setEntry(btnCount - 1, ButtonEntry{});
    btnCount -= 1;
    return true;
}

bool ButtonModel::swap(int i, int j) {
    if (!valid(i) || !valid(j)) return false;
    const auto a = size_t(i), b = size_t(j);
    std::swap(btnPath[a], btnPath[b]);
    std::swap(btnIconFile[a], btnIconFile[b]);
    std::swap(btnCaption[a], btnCaption[b]);
    std::swap(btnIconIndex[a], btnIconIndex[b]);
    return true;
}

void ButtonModel::clear() {
    for (int i = 0; i < btnCount; ++i)
        setEntry(i, ButtonEntry{});
    btnCount = 0;
}

} // namespace core
