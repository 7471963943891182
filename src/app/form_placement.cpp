/*
 * Stores a window's left and top as two separate registry integers, so a restore can find one
 * without the other and accepts only a complete pair.
 */
#include "app/form_placement.h"

#include <limits>

#include "platform/services.h"

namespace kestrel {

const char* const kPlacementKey = "software\\Korvane\\Orlimo2";

namespace {

bool FitsInt(long long v) {
    return v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max();
}

}  // namespace

WindowPosition TFormPlacement::Restore(WindowPosition firstRun) const {
    const auto left = platform::Reg().readInteger(kPlacementKey, name_ + "_Left");
    const auto top = platform::Reg().readInteger(kPlacementKey, name_ + "_Top");
    // The range test must precede the casts: a stored 4294967296 yields firstRun, not a wrapped 0.
    if (!left || !top || !FitsInt(*left) || !FitsInt(*top)) return firstRun;
    return {static_cast<int>(*left), static_cast<int>(*top)};
}

void TFormPlacement::Save(WindowPosition position) const {
    platform::Reg().writeInteger(kPlacementKey, name_ + "_Left", position.left);
    platform::Reg().writeInteger(kPlacementKey, name_ + "_Top", position.top);
}

}  // namespace kestrel
