// Character reference tables of the HTML tokenizer.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace kestrel {

struct NamedEntity {
    std::string_view named;    // "&amp;", letter case and ";" included
    std::string_view numeric;  // "&#38;"
};

inline constexpr size_t kNamedEntityCount = 100;
extern const std::array<NamedEntity, kNamedEntityCount> NamedEntities;

// The byte a numeric reference from 0 to 255 stands for.
extern const std::array<unsigned char, 256> CodeChars;

}  // namespace kestrel
