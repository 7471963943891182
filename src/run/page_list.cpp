/*
 * Each change goes to both the ordered list and the set of upper-cased paths that contains
 * searches. A page added twice stands twice in the list, once in the set.
 */
#include "run/page_list.h"

#include "base/sjis.h"

namespace kestrel {

PageList& PageList::operator=(std::vector<std::string> pages) {
    pages_ = std::move(pages);
    upper_.clear();
    for (const std::string& page : pages_) upper_.insert(UpperAscii(page));
    return *this;
}

void PageList::push_back(const std::string& page) {
    pages_.push_back(page);
    upper_.insert(UpperAscii(page));
}

bool PageList::contains(const std::string& page) const {
    return upper_.count(UpperAscii(page)) != 0;
}

void PageList::clear() {
    pages_.clear();
    upper_.clear();
}

}  // namespace kestrel
