// The ten fields of a programme record, in file order, and the cut of a text to a field's size.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kestrel {

enum class FieldType { DateTime, Text, Integer };

// Indexes of the fields; also their column order in every programme file.
enum FieldIndex : int {
    kStartDateTime,
    kTVChannel,
    kEndDateTime,
    kTitle,
    kMemo,
    kCategorie,
    kUrl,
    kGCODE,
    kFlag,
    kFiller,
    kFieldCount
};

struct TField {
    int index;
    const char* fieldName;
    FieldType type;
    size_t size;               // bytes a text holds; 0 for other types
    const char* displayLabel;  // nullptr: the column label is the field name
    bool calculated;           // never stored, always null

    std::string_view label() const { return displayLabel ? displayLabel : fieldName; }
};

// The stored fields; a table copies them and marks Filler calculated where it is.
extern const TField kProgrammeFields[kFieldCount];

// The text as a field of `size` bytes stores it: at most `size` bytes, never ending in half of a
// double-byte character (the host would read that lead byte together with the closing quote),
// so a lead byte left alone at the end is dropped too.
std::string_view CutToSize(std::string_view text, size_t size);

}  // namespace kestrel
