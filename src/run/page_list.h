// The pages fetched in a run: full cache paths in the order they were added, with a look-up that
// ignores letter case (the download stage asks it for every page of every area it walks).
#pragma once

#include <cstddef>
#include <string>
#include <unordered_set>
#include <vector>

namespace kestrel {

class PageList {
  public:
    using value_type = std::string;
    using const_iterator = std::vector<std::string>::const_iterator;
    using iterator = const_iterator;

    PageList() = default;
    PageList& operator=(std::vector<std::string> pages);

    void push_back(const std::string& page);
    // Compared without regard to the letter case of a to z.
    bool contains(const std::string& page) const;
    void clear();

    size_t size() const { return pages_.size(); }
    bool empty() const { return pages_.empty(); }
    const_iterator begin() const { return pages_.begin(); }
    const_iterator end() const { return pages_.end(); }
    const std::vector<std::string>& list() const { return pages_; }
    bool operator==(const std::vector<std::string>& pages) const { return pages_ == pages; }

  private:
    std::vector<std::string> pages_;
    std::unordered_set<std::string> upper_;
};

}  // namespace kestrel
