// One programme record as the table keeps it in memory, and the channel names it refers to.
// TVChannel is an id into ChannelNames; the other texts lie back to back in `texts`, which keeps
// a record of a large data set file small.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/datetime.h"
#include "table/programme_fields.h"

namespace kestrel {

struct ProgrammeRow {
    static constexpr int kTextSlots = 5;  // Title, Memo, url, GCODE, Filler

    TDateTime start = 0, end = 0;
    int32_t categorie = 0, flag = 0;
    uint32_t channel = 0;
    uint16_t present = 0;  // bit i: field i holds a value
    std::array<uint16_t, kTextSlots> textEnds{};
    std::string texts;

    bool has(int field) const { return (present >> field) & 1; }
    void mark(int field) { present |= static_cast<uint16_t>(1u << field); }
    void unmark(int field) { present &= static_cast<uint16_t>(~(1u << field)); }

    // The text slot of a text field other than TVChannel, or -1.
    static int TextSlot(int field);
    std::string_view text(int slot) const;
    void setText(int slot, std::string_view value);

    // The value of an integer field (flag or Categorie) and of a date-time field (start or end).
    int32_t& integer(int field) { return field == kFlag ? flag : categorie; }
    int32_t integer(int field) const { return field == kFlag ? flag : categorie; }
    TDateTime& dateTime(int field) { return field == kStartDateTime ? start : end; }
    TDateTime dateTime(int field) const { return field == kStartDateTime ? start : end; }
};

// Channel names interned: id 0 is the empty name.
class ChannelNames {
  public:
    ChannelNames() { clear(); }
    void clear();
    uint32_t idOf(std::string_view name);  // adds a name not seen before
    bool find(std::string_view name, uint32_t& id) const;
    const std::string& name(uint32_t id) const { return names_[id]; }

  private:
    // Looked up by view: a record's channel costs no string of its own.
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::vector<std::string> names_;
    std::unordered_map<std::string, uint32_t, Hash, std::equal_to<>> ids_;
};

}  // namespace kestrel
