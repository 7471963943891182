// The sort order, the filter and moving through the records.
#include <algorithm>
#include <numeric>

#include "table/programme_table.h"

namespace kestrel {

namespace {

// Maintains the sort order, decides which rows are visible and moves current_ among them. Walks go
// by position through RowAt and PosOf, so the same loops serve a sorted and an unsorted table.
// With a channel condition they visit only that channel's rows from the index, and Visible still
// tests each candidate. Sorting, moving and locating first settle a pending record through
// CheckBrowse, so they work on posted rows.
const char* const kNoSuchRow = "レコードがありません";

// Sets the row the filter callback reads and puts the previous one back.
class TestingRow {
  public:
    TestingRow(uint32_t& slot, uint32_t row) : slot_(slot), saved_(slot) { slot_ = row; }
    // Also runs when the callback throws; otherwise ViewRow would go on reading the tested row
    // instead of the current one.
    ~TestingRow() { slot_ = saved_; }
    TestingRow(const TestingRow&) = delete;
    TestingRow& operator=(const TestingRow&) = delete;

  private:
    uint32_t& slot_;
    uint32_t saved_;
};

}  // namespace

bool ProgrammeTable::LessInSort(const Row& a, const Row& b) const {
    const int f = sortField_;
    // Two nulls are equal in both directions, as the sort and the binary search need for a
    // consistent order.
    if (!a.has(f) || !b.has(f)) return !a.has(f) && b.has(f);  // null first
    switch (fields_[f].type) {
        case FieldType::DateTime:
            return a.dateTime(f) < b.dateTime(f);
        case FieldType::Integer:
            return a.integer(f) < b.integer(f);
        case FieldType::Text:
            break;
    }
    // A channel sorts by its name, not by its id; texts compare byte by byte, so 'Z' comes before
    // 'a'.
    return TextOf(a, f) < TextOf(b, f);
}

void ProgrammeTable::SortByField(std::string_view name) {
    CheckActive();
    CheckBrowse();
    sortField_ = Field(name).index;
    order_.resize(rows_.size());
    std::iota(order_.begin(), order_.end(), 0u);
    // Starting from ascending row numbers, the stable sort is what keeps equal values in row
    // order.
    std::stable_sort(order_.begin(), order_.end(),
                     [&](uint32_t a, uint32_t b) { return LessInSort(rows_[a], rows_[b]); });
    orderPos_.resize(rows_.size());
    // Builds the inverse of order_: an order of {2, 0, 1} gives positions {1, 2, 0}, so row 2 has
    // place 0.
    for (size_t p = 0; p < order_.size(); ++p) orderPos_[order_[p]] = static_cast<uint32_t>(p);
    sorted_ = true;
    // ChannelRows hands this number to the index with the positions, so every change of the order
    // must raise it.
    ++orderVersion_;
}

// A record added or changed in a sorted table goes after the records whose value it equals.
void ProgrammeTable::PlaceInOrder(uint32_t row) {
    // True only for a row that already has a place. It must leave before the search, since its
    // changed value could break the ordering that upper_bound relies on. The row itself must
    // already be in rows_ with its new value.
    if (row < orderPos_.size() && orderPos_[row] < order_.size() && order_[orderPos_[row]] == row) {
        order_.erase(order_.begin() + orderPos_[row]);
    }
    // With values 10, 20, 20, 30 a new 20 goes in at place 3, behind its equals.
    auto at = std::upper_bound(order_.begin(), order_.end(), row, [&](uint32_t a, uint32_t b) {
        return LessInSort(rows_[a], rows_[b]);
    });
    order_.insert(at, row);
    orderPos_.resize(rows_.size());
    for (size_t p = 0; p < order_.size(); ++p) orderPos_[order_[p]] = static_cast<uint32_t>(p);
    ++orderVersion_;
}

// Does not look for a new current record: one that the filter now hides stays current until the
// next move.
void ProgrammeTable::SetFiltered(bool on) {
    if (active_) CheckBrowse();
    filtered_ = on;
}

void ProgrammeTable::SetFieldFilter(std::string_view name, std::string_view text) {
    const TField& f = Field(name);
    if (active_) CheckBrowse();
    hasCondition_ = true;
    conditionField_ = f.index;
    // Kept uncut, so a text longer than the field can hold matches no record; CutToField gives the
    // stored form.
    conditionText_.assign(text);
}

void ProgrammeTable::ClearFieldFilter() {
    if (active_) CheckBrowse();
    hasCondition_ = false;
    conditionText_.clear();
}

// The callback and the condition must both pass. WriteFile asks this too, so rows hidden at that
// moment are not written.
bool ProgrammeTable::Visible(uint32_t row) {
    if (!filtered_) return true;
    if (onFilterRecord_) {
        bool accept = true;
        {
            TestingRow testing(testing_, row);
            onFilterRecord_(*this, accept);
        }
        if (!accept) return false;
    }
    if (!hasCondition_) return true;
    const Row& r = rows_[row];
    if (fields_[conditionField_].type == FieldType::Text) {
        return TextOf(r, conditionField_) == conditionText_;
    }
    // ReadText takes its row from ViewRow, so the row must be put under test first. The comparison
    // is with the formatted text, and a null value equals an empty condition.
    TestingRow testing(testing_, row);
    return ReadText(fields_[conditionField_]) == conditionText_;
}

void ProgrammeTable::EnsureIndex() {
    if (index_.built()) return;
    for (size_t r = 0; r < rows_.size(); ++r) {
        const Row& row = rows_[r];
        index_.add(static_cast<uint32_t>(r), row.channel, row.has(kStartDateTime), row.start);
    }
    index_.setBuilt();
}

// The two empty answers differ: nullptr tells the caller to scan the whole table, an empty list
// that no row can match because the channel name is unknown.
const std::vector<uint32_t>* ProgrammeTable::ChannelRows() {
    static const std::vector<uint32_t> kNoRows;
    if (!ChannelCondition()) return nullptr;
    uint32_t id;
    if (!channels_.find(conditionText_, id)) return &kNoRows;
    EnsureIndex();
    return sorted_ ? &index_.rowsInOrder(id, orderVersion_, orderPos_) : &index_.rowsOf(id);
}

void ProgrammeTable::GoToRow(uint32_t row) {
    CheckActive();
    CheckBrowse();
    if (row >= rows_.size()) Fail(kNoSuchRow);
    current_ = row;
    atEnd_ = false;
}

void ProgrammeTable::MoveFirst() {
    CheckActive();
    CheckBrowse();
    if (const auto* rows = ChannelRows()) {
        // The list settles only the channel; the callback may still hide any of these rows.
        for (uint32_t r : *rows) {
            if (Visible(r)) {
                current_ = r;
                atEnd_ = false;
                return;
            }
        }
    } else {
        for (size_t p = 0; p < rows_.size(); ++p) {
            if (Visible(RowAt(p))) {
                current_ = RowAt(p);
                atEnd_ = false;
                return;
            }
        }
    }
    current_ = kNone;
    atEnd_ = true;
}

void ProgrammeTable::MoveNext() {
    CheckActive();
    CheckBrowse();
    if (current_ == kNone) {
        atEnd_ = true;
        return;
    }
    const size_t here = PosOf(current_);
    if (const auto* rows = ChannelRows()) {
        // Searches by position rather than for the current row itself, which may be hidden or of
        // another channel. With channel rows at places 2, 5 and 9, both place 5 and place 6 lead
        // to 9. The list must be in the current order for this.
        auto it = std::upper_bound(rows->begin(), rows->end(), here,
                                   [&](size_t p, uint32_t r) { return p < PosOf(r); });
        for (; it != rows->end(); ++it) {
            if (Visible(*it)) {
                current_ = *it;
                atEnd_ = false;
                return;
            }
        }
    } else {
        for (size_t p = here + 1; p < rows_.size(); ++p) {
            if (Visible(RowAt(p))) {
                current_ = RowAt(p);
                atEnd_ = false;
                return;
            }
        }
    }
    // current_ stays on the last record, so its fields remain readable and another MoveNext
    // searches from the same place.
    atEnd_ = true;
}

bool ProgrammeTable::LocateEqual(std::string_view name, TDateTime value) {
    CheckActive();
    CheckBrowse();
    const TField& f = Field(name);
    if (f.type == FieldType::Text) CheckType(f, FieldType::DateTime);
    auto found = [&](uint32_t r) {
        current_ = r;
        atEnd_ = false;
        return true;
    };
    if (f.index == kStartDateTime && ChannelCondition()) {
        uint32_t id;
        // A failed search leaves current_ and atEnd_ as they were, here and on the other paths.
        if (!channels_.find(conditionText_, id)) return false;
        EnsureIndex();
        uint32_t r = index_.first(id, value);
        if (!sorted_) {
            // Takes the first visible row of the chain, so it relies on next() giving rows of
            // equal channel and start in ascending row order.
            for (; r != kNone; r = index_.next(r)) {
                if (Visible(r)) return found(r);
            }
            return false;
        }
        // In a sorted table the chain need not follow the sort order, so the matches are gathered
        // and arranged by position before the first visible one is taken.
        std::vector<uint32_t> same;
        for (; r != kNone; r = index_.next(r)) same.push_back(r);
        std::sort(same.begin(), same.end(),
                  [&](uint32_t a, uint32_t b) { return PosOf(a) < PosOf(b); });
        for (uint32_t s : same) {
            if (Visible(s)) return found(s);
        }
        return false;
    }
    for (size_t p = 0; p < rows_.size(); ++p) {
        const uint32_t r = RowAt(p);
        const Row& row = rows_[r];
        if (!row.has(f.index)) continue;
        const double v =
            f.type == FieldType::DateTime ? row.dateTime(f.index) : row.integer(f.index);
        // Comparison is exact: 3.0 finds the integer 3, 3.5 finds none. The value is tested first,
        // so the callback runs only for rows that match.
        if (v == value && Visible(r)) return found(r);
    }
    return false;
}

bool ProgrammeTable::LocateEqual(std::string_view name, std::string_view text) {
    CheckActive();
    CheckBrowse();
    const TField& f = Field(name);
    for (size_t p = 0; p < rows_.size(); ++p) {
        const uint32_t r = RowAt(p);
        if (!rows_[r].has(f.index)) continue;
        bool equal;
        if (f.type == FieldType::Text) {
            equal = TextOf(rows_[r], f.index) == text;
        } else {
            TestingRow testing(testing_, r);
            // Compares the text form, so "5" finds the integer 5 but "05" does not; a date-time
            // must be written in the current time format.
            equal = ReadText(f) == text;
        }
        if (equal && Visible(r)) {
            current_ = r;
            atEnd_ = false;
            return true;
        }
    }
    return false;
}

}  // namespace kestrel
