// The bytes of the pages fetched in this run, as the download workers wrote them to the cache,
// kept for the parse stage: it then need not read back what was just written (under Wine each
// page read is three round trips to the server). Up to a budget; the other pages are read from
// the cache. Looked up without regard to letter case, as FetchedPages. UI thread only.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>

#include "base/sjis.h"

namespace kestrel {

class HeldPages {
  public:
    explicit HeldPages(size_t budget = size_t{32} << 20) : budget_(budget) {}

    // Keeps the page's bytes when they fit the budget (replacing any kept for the path).
    void keep(const std::string& path, std::string&& bytes);
    bool holds(const std::string& path) const;
    // The page's bytes into bytes, given up here; false when none are kept.
    bool take(const std::string& path, std::string& bytes);
    void clear();
    size_t heldBytes() const { return held_; }

  private:
    const size_t budget_;
    size_t held_ = 0;
    std::unordered_map<std::string, std::string, CaseFreeHash, CaseFreeEqual> pages_;  // by path
};

}  // namespace kestrel
