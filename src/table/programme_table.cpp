/*
 * Keeps the records of a table and changes them one at a time through a copy. AppendRecord and
 * EditRecord open pending_, PostRecord moves it into rows_ and CancelRecord drops it, with mode_
 * telling which is open. Posting keeps the sort order and the channel and start index in step with
 * the rows while these are in use. Misuse is reported as a TableError that begins with the table's
 * name.
 */
#include "table/programme_table.h"

#include <algorithm>

namespace kestrel {

namespace {

const char* const kNotEditing = "Dataset is not in edit mode.";
const char* const kClosed = "閉じたデータセットでは実行できません";
const char* const kEmpty = "空のデータセットでは実行できません";

const char* TypeName(FieldType type) {
    switch (type) {
        case FieldType::DateTime:
            return "DateTime";
        case FieldType::Integer:
            return "Integer";
        case FieldType::Text:
            break;
    }
    return "String";
}

}  // namespace

ProgrammeTable::ProgrammeTable(TableSettings settings) : settings_(std::move(settings)) {
    std::copy(std::begin(kProgrammeFields), std::end(kProgrammeFields), fields_.begin());
    // Only this table's copy is marked, so the shared field list stays the same for other tables.
    fields_[kFiller].calculated = settings_.fillerCalculated;
    Reset();
}

ProgrammeTable::~ProgrammeTable() {
    try {
        Close();
    } catch (...) {
        // At program end there is no one left to tell.
    }
}

void ProgrammeTable::Fail(const std::string& text) const {
    throw TableError(settings_.name + ": " + text);
}

void ProgrammeTable::CheckActive() const {
    if (!active_) Fail(kClosed);
}

void ProgrammeTable::CheckWritable() const {
    CheckActive();
    if (mode_ == Mode::Browse) Fail(kNotEditing);
}

void ProgrammeTable::CheckType(const TField& field, FieldType type) const {
    if (field.type != type) {
        Fail(std::string("項目 '") + field.fieldName + "' の型が違います (" + TypeName(field.type) +
             " に " + TypeName(type) + " を使用)");
    }
}

void ProgrammeTable::CheckBrowse() {
    // An open record is posted, not refused, so starting another one saves it first.
    if (mode_ != Mode::Browse) PostRecord();
}

void ProgrammeTable::Reset() {
    std::deque<Row>().swap(rows_);
    channels_.clear();
    sorted_ = false;
    std::vector<uint32_t>().swap(order_);
    std::vector<uint32_t>().swap(orderPos_);
    // The version goes on counting through a reset, so an order cached under an earlier one is not
    // taken for current.
    ++orderVersion_;
    index_.clear();
    current_ = kNone;
    testing_ = kNone;
    atEnd_ = true;
    mode_ = Mode::Browse;
    pending_ = Row();
}

// ---- records ----

void ProgrammeTable::AppendRecord() {
    CheckActive();
    CheckBrowse();
    pending_ = Row();
    mode_ = Mode::Insert;
}

void ProgrammeTable::EditRecord() {
    CheckActive();
    // With a record already open, new or edited, the call keeps the changes made so far.
    if (mode_ != Mode::Browse) return;
    if (current_ == kNone) Fail(kEmpty);
    // Editing works on a copy, so the stored row stays whole until it is posted and cancelling has
    // nothing to undo.
    pending_ = rows_[current_];
    mode_ = Mode::Edit;
}

void ProgrammeTable::PostRecord() {
    CheckActive();
    if (mode_ == Mode::Browse) Fail(kNotEditing);
    // The row may stay in memory for long, so spare text space of more than 16 bytes is given up.
    if (pending_.texts.capacity() > pending_.texts.size() + 16) pending_.texts.shrink_to_fit();
    if (mode_ == Mode::Insert) {
        mode_ = Mode::Browse;
        AddLoadedRow(std::move(pending_));
        current_ = static_cast<uint32_t>(rows_.size() - 1);
        if (sorted_) PlaceInOrder(current_);
    } else {
        mode_ = Mode::Browse;
        Row& old = rows_[current_];
        // Two rows without a start count as equal here, whatever their start members hold.
        const bool startChanged = old.has(kStartDateTime) != pending_.has(kStartDateTime) ||
                                  (old.has(kStartDateTime) && old.start != pending_.start);
        if (index_.built() && (old.channel != pending_.channel || startChanged)) {
            // This must come before the row is overwritten: the index finds the entry by its old
            // channel and start.
            index_.remove(current_, old.channel, old.has(kStartDateTime), old.start);
            index_.add(current_, pending_.channel, pending_.has(kStartDateTime), pending_.start);
        }
        // When neither row sorts before the other, the place in the order still fits. The
        // comparison needs the old values, so it comes before the move.
        const bool moved = sorted_ && (LessInSort(old, pending_) || LessInSort(pending_, old));
        old = std::move(pending_);
        if (moved) PlaceInOrder(current_);
    }
    pending_ = Row();
    atEnd_ = false;
}

void ProgrammeTable::CancelRecord() {
    mode_ = Mode::Browse;
    pending_ = Row();
}

// The row numbers must be ascending and without duplicates, because one pass compares them with a
// single cursor. Posting an open record first does not upset them, as a new row goes to the end.
void ProgrammeTable::RemoveRows(const std::vector<uint32_t>& rows) {
    CheckActive();
    CheckBrowse();
    if (rows.empty()) return;
    // Old row number to new, kNone for a removed one: the sort order follows.
    std::vector<uint32_t> renumber(rows_.size(), kNone);
    size_t kept = 0, next = 0;
    for (size_t r = 0; r < rows_.size(); ++r) {
        if (next < rows.size() && rows[next] == r) {
            ++next;
            continue;
        }
        if (kept != r) rows_[kept] = std::move(rows_[r]);
        // Removing rows 1 and 3 of five maps 0, 2, 4 to 0, 1, 2.
        renumber[r] = static_cast<uint32_t>(kept++);
    }
    rows_.resize(kept);
    if (sorted_) {
        std::vector<uint32_t> order;
        order.reserve(kept);
        // The rows left keep their relative order, so no new sort is needed.
        for (uint32_t r : order_) {
            if (renumber[r] != kNone) order.push_back(renumber[r]);
        }
        order_.swap(order);
        orderPos_.assign(kept, 0);
        // orderPos_ is the inverse of order_: the order 2, 0, 1 gives the positions 1, 2, 0.
        for (size_t p = 0; p < order_.size(); ++p) orderPos_[order_[p]] = static_cast<uint32_t>(p);
    }
    ++orderVersion_;
    index_.clear();  // built anew on its next use
    current_ = kNone;
    MoveFirst();
}

void ProgrammeTable::AddLoadedRow(Row&& row) {
    // Taken before the row is added, the size is the new row's number.
    const uint32_t r = static_cast<uint32_t>(rows_.size());
    rows_.push_back(std::move(row));
    const Row& added = rows_.back();
    if (index_.built()) index_.add(r, added.channel, added.has(kStartDateTime), added.start);
}

}  // namespace kestrel
