// Where a window was left, kept in the current user's registry between runs.
#pragma once

#include <string>

namespace kestrel {

extern const char* const kPlacementKey;  // "software\Korvane\Orlimo2"

struct WindowPosition {
    int left = 0;
    int top = 0;
    bool operator==(const WindowPosition&) const = default;
};

// The window's values under kPlacementKey are named after it: Name + "_Left" and Name + "_Top".
class TFormPlacement {
  public:
    explicit TFormPlacement(std::string name) : name_(std::move(name)) {}

    // The kept position; `firstRun` until both values have been kept.
    WindowPosition Restore(WindowPosition firstRun) const;
    void Save(WindowPosition position) const;

  private:
    std::string name_;
};

}  // namespace kestrel
