#include "run/held_pages.h"

#include <new>

namespace kestrel {

void HeldPages::keep(const std::string& path, std::string&& bytes) {
    std::string dropped;
    take(path, dropped);
    try {
        // A page grows by doubling as it arrives: what it holds beyond its size goes.
        if (bytes.capacity() > bytes.size() + bytes.size() / 4) bytes.shrink_to_fit();
        if (held_ + bytes.capacity() > budget_) return;
        const size_t size = bytes.capacity();
        pages_.emplace(path, std::move(bytes));
        held_ += size;
    } catch (const std::bad_alloc&) {
        // Not kept: the parse stage reads the page from the cache.
    }
}

bool HeldPages::holds(const std::string& path) const { return pages_.count(path) != 0; }

bool HeldPages::take(const std::string& path, std::string& bytes) {
    const auto found = pages_.find(path);
    if (found == pages_.end()) return false;
    held_ -= found->second.capacity();
    bytes.swap(found->second);
    pages_.erase(found);
    return true;
}

void HeldPages::clear() {
    pages_.clear();
    held_ = 0;
}

}  // namespace kestrel
