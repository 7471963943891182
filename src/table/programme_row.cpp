/*
 * Packs the texts of a record into one string cut by end offsets, and turns channel names into
 * small ids. Each text begins where the one before it ends. An id is the name's place in names_,
 * so it holds until clear().
 */
#include "table/programme_row.h"

namespace kestrel {

int ProgrammeRow::TextSlot(int field) {
    switch (field) {
        case kTitle:
            return 0;
        case kMemo:
            return 1;
        case kUrl:
            return 2;
        case kGCODE:
            return 3;
        case kFiller:
            return 4;
        default:
            return -1;
    }
}

std::string_view ProgrammeRow::text(int slot) const {
    size_t begin = slot == 0 ? 0 : textEnds[slot - 1];
    return std::string_view(texts).substr(begin, textEnds[slot] - begin);
}

void ProgrammeRow::setText(int slot, std::string_view value) {
    size_t begin = slot == 0 ? 0 : textEnds[slot - 1];
    size_t oldSize = textEnds[slot] - begin;
    texts.replace(begin, oldSize, value);
    // Later texts move along: with ends 3, 5, 5, 5, 5, shortening the first text to one byte gives
    // 1, 3, 3, 3, 3.
    for (int j = slot; j < kTextSlots; ++j) {
        textEnds[j] = static_cast<uint16_t>(textEnds[j] - oldSize + value.size());
    }
}

void ChannelNames::clear() {
    // The empty name is entered again at once, since a new row refers to channel 0.
    names_.assign(1, std::string());
    ids_.clear();
    ids_.emplace(std::string(), 0);
}

uint32_t ChannelNames::idOf(std::string_view name) {
    auto it = ids_.find(name);
    if (it != ids_.end()) return it->second;
    const uint32_t id = static_cast<uint32_t>(names_.size());
    names_.emplace_back(name);
    ids_.emplace(std::string(name), id);
    return id;
}

bool ChannelNames::find(std::string_view name, uint32_t& id) const {
    auto it = ids_.find(name);
    if (it == ids_.end()) return false;
    id = it->second;
    return true;
}

}  // namespace kestrel
