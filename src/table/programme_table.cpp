#include "table/programme_table.h"

#include <algorithm>
#include <numeric>

#include "platform/services.h"
#include "table/programme_format.h"

namespace kestrel {

namespace {

const char* const kNotEditing = "Dataset is not in edit mode.";
const char* const kClosed = "閉じたデータセットでは実行できません";
const char* const kEmpty = "空のデータセットでは実行できません";

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
        if (x != y) return false;
    }
    return true;
}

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

// Sets the row the filter callback reads and puts the previous one back.
class TestingRow {
  public:
    TestingRow(uint32_t& slot, uint32_t row) : slot_(slot), saved_(slot) { slot_ = row; }
    ~TestingRow() { slot_ = saved_; }
    TestingRow(const TestingRow&) = delete;
    TestingRow& operator=(const TestingRow&) = delete;

  private:
    uint32_t& slot_;
    uint32_t saved_;
};

}  // namespace

std::string_view ProgrammeTable::Row::text(int slot) const {
    size_t begin = slot == 0 ? 0 : textEnds[slot - 1];
    return std::string_view(texts).substr(begin, textEnds[slot] - begin);
}

void ProgrammeTable::Row::setText(int slot, std::string_view value) {
    size_t begin = slot == 0 ? 0 : textEnds[slot - 1];
    size_t oldSize = textEnds[slot] - begin;
    texts.replace(begin, oldSize, value);
    for (int j = slot; j < kTextSlots; ++j) {
        textEnds[j] = static_cast<uint16_t>(textEnds[j] - oldSize + value.size());
    }
}

int ProgrammeTable::TextSlot(int field) {
    switch (field) {
        case kTitle:
            return 0;
        case kMemo:
            return 1;
        case kUrl:
            return 2;
        case kGCODE:
            return 3;
        case kFiller:
            return 4;
        default:
            return -1;
    }
}

ProgrammeTable::ProgrammeTable(TableSettings settings) : settings_(std::move(settings)) {
    std::copy(std::begin(kProgrammeFields), std::end(kProgrammeFields), fields_.begin());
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
    if (mode_ != Mode::Browse) PostRecord();
}

void ProgrammeTable::Reset() {
    std::deque<Row>().swap(rows_);
    channelNames_.assign(1, std::string());
    channelIds_.clear();
    channelIds_.emplace(std::string(), 0);
    sorted_ = false;
    std::vector<uint32_t>().swap(order_);
    std::vector<uint32_t>().swap(orderPos_);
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
    if (mode_ != Mode::Browse) return;
    if (current_ == kNone) Fail(kEmpty);
    pending_ = rows_[current_];
    mode_ = Mode::Edit;
}

void ProgrammeTable::PostRecord() {
    CheckActive();
    if (mode_ == Mode::Browse) Fail(kNotEditing);
    if (pending_.texts.capacity() > pending_.texts.size() + 16) pending_.texts.shrink_to_fit();
    if (mode_ == Mode::Insert) {
        mode_ = Mode::Browse;
        AddLoadedRow(std::move(pending_));
        current_ = static_cast<uint32_t>(rows_.size() - 1);
        if (sorted_) PlaceInOrder(current_);
    } else {
        mode_ = Mode::Browse;
        Row& old = rows_[current_];
        const bool startChanged = old.has(kStartDateTime) != pending_.has(kStartDateTime) ||
                                  (old.has(kStartDateTime) && old.start != pending_.start);
        if (index_.built() && (old.channel != pending_.channel || startChanged)) {
            index_.remove(current_, old.channel, old.has(kStartDateTime), old.start);
            index_.add(current_, pending_.channel, pending_.has(kStartDateTime), pending_.start);
        }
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

void ProgrammeTable::AddLoadedRow(Row&& row) {
    const uint32_t r = static_cast<uint32_t>(rows_.size());
    rows_.push_back(std::move(row));
    const Row& added = rows_.back();
    if (index_.built()) index_.add(r, added.channel, added.has(kStartDateTime), added.start);
}

// ---- fields ----

const TField& ProgrammeTable::Field(std::string_view name) const {
    for (const TField& f : fields_) {
        if (SameName(f.fieldName, name)) return f;
    }
    Fail("項目 '" + std::string(name) + "' が見つかりません");
}

const ProgrammeTable::Row* ProgrammeTable::ViewRow() const {
    if (testing_ != kNone) return &rows_[testing_];
    if (mode_ != Mode::Browse) return &pending_;
    if (current_ != kNone) return &rows_[current_];
    return nullptr;
}

std::string_view ProgrammeTable::TextOf(const Row& row, int field) const {
    if (!row.has(field)) return {};
    if (field == kTVChannel) return channelNames_[row.channel];
    return row.text(TextSlot(field));
}

std::string ProgrammeTable::ReadText(const TField& field) const {
    CheckActive();
    const Row* row = ViewRow();
    if (!row || !row->has(field.index)) return {};
    switch (field.type) {
        case FieldType::Text:
            return std::string(TextOf(*row, field.index));
        case FieldType::Integer:
            return std::to_string(field.index == kFlag ? row->flag : row->categorie);
        case FieldType::DateTime:
            break;
    }
    return FormatDateTime(field.index == kStartDateTime ? row->start : row->end,
                          platform::Loc().timeFormat());
}

int32_t ProgrammeTable::ReadInteger(const TField& field) const {
    CheckActive();
    CheckType(field, FieldType::Integer);
    const Row* row = ViewRow();
    if (!row || !row->has(field.index)) return 0;
    return field.index == kFlag ? row->flag : row->categorie;
}

TDateTime ProgrammeTable::ReadDateTime(const TField& field) const {
    CheckActive();
    CheckType(field, FieldType::DateTime);
    const Row* row = ViewRow();
    if (!row || !row->has(field.index)) return 0;
    return field.index == kStartDateTime ? row->start : row->end;
}

bool ProgrammeTable::IsNull(const TField& field) const {
    CheckActive();
    const Row* row = ViewRow();
    return !row || !row->has(field.index);
}

uint32_t ProgrammeTable::ChannelId(std::string_view name) {
    auto it = channelIds_.find(std::string(name));
    if (it != channelIds_.end()) return it->second;
    const uint32_t id = static_cast<uint32_t>(channelNames_.size());
    channelNames_.emplace_back(name);
    channelIds_.emplace(std::string(name), id);
    return id;
}

bool ProgrammeTable::FindChannelId(std::string_view name, uint32_t& id) const {
    auto it = channelIds_.find(std::string(name));
    if (it == channelIds_.end()) return false;
    id = it->second;
    return true;
}

void ProgrammeTable::Store(Row& row, const TField& field, std::string_view text) {
    text = CutToSize(text, field.size);
    if (field.index == kTVChannel) {
        row.channel = ChannelId(text);
    } else {
        row.setText(TextSlot(field.index), text);
    }
    row.present |= static_cast<uint16_t>(1u << field.index);
}

void ProgrammeTable::WriteText(const TField& field, std::string_view value) {
    CheckWritable();
    CheckType(field, FieldType::Text);
    if (field.calculated) return;
    Store(pending_, field, value);
}

void ProgrammeTable::WriteInteger(const TField& field, int32_t value) {
    CheckWritable();
    CheckType(field, FieldType::Integer);
    (field.index == kFlag ? pending_.flag : pending_.categorie) = value;
    pending_.present |= static_cast<uint16_t>(1u << field.index);
}

void ProgrammeTable::WriteDateTime(const TField& field, TDateTime value) {
    CheckWritable();
    CheckType(field, FieldType::DateTime);
    (field.index == kStartDateTime ? pending_.start : pending_.end) = value;
    pending_.present |= static_cast<uint16_t>(1u << field.index);
}

void ProgrammeTable::ClearValue(const TField& field) {
    CheckWritable();
    if (field.type == FieldType::Text) {
        if (field.index == kTVChannel) {
            pending_.channel = 0;
        } else {
            pending_.setText(TextSlot(field.index), {});
        }
    }
    pending_.present &= static_cast<uint16_t>(~(1u << field.index));
}

std::string ProgrammeTable::CutToField(std::string_view name, std::string_view text) const {
    const TField& f = Field(name);
    return std::string(f.type == FieldType::Text ? CutToSize(text, f.size) : text);
}

// ---- order, filter, navigation ----

bool ProgrammeTable::LessInSort(const Row& a, const Row& b) const {
    const int f = sortField_;
    if (!a.has(f) || !b.has(f)) return !a.has(f) && b.has(f);  // null first
    switch (fields_[f].type) {
        case FieldType::DateTime:
            return f == kStartDateTime ? a.start < b.start : a.end < b.end;
        case FieldType::Integer:
            return f == kFlag ? a.flag < b.flag : a.categorie < b.categorie;
        case FieldType::Text:
            break;
    }
    return TextOf(a, f) < TextOf(b, f);
}

void ProgrammeTable::SortByField(std::string_view name) {
    CheckActive();
    CheckBrowse();
    sortField_ = Field(name).index;
    order_.resize(rows_.size());
    std::iota(order_.begin(), order_.end(), 0u);
    std::stable_sort(order_.begin(), order_.end(),
                     [&](uint32_t a, uint32_t b) { return LessInSort(rows_[a], rows_[b]); });
    orderPos_.resize(rows_.size());
    for (size_t p = 0; p < order_.size(); ++p) orderPos_[order_[p]] = static_cast<uint32_t>(p);
    sorted_ = true;
    ++orderVersion_;
}

// A record added or changed in a sorted table goes after the records whose value it equals.
void ProgrammeTable::PlaceInOrder(uint32_t row) {
    if (row < orderPos_.size() && orderPos_[row] < order_.size() && order_[orderPos_[row]] == row) {
        order_.erase(order_.begin() + orderPos_[row]);
    }
    auto at = std::upper_bound(order_.begin(), order_.end(), row, [&](uint32_t a, uint32_t b) {
        return LessInSort(rows_[a], rows_[b]);
    });
    order_.insert(at, row);
    orderPos_.resize(rows_.size());
    for (size_t p = 0; p < order_.size(); ++p) orderPos_[order_[p]] = static_cast<uint32_t>(p);
    ++orderVersion_;
}

void ProgrammeTable::SetFiltered(bool on) {
    if (active_) CheckBrowse();
    filtered_ = on;
}

void ProgrammeTable::SetFieldFilter(std::string_view name, std::string_view text) {
    const TField& f = Field(name);
    if (active_) CheckBrowse();
    hasCondition_ = true;
    conditionField_ = f.index;
    conditionText_.assign(text);
}

void ProgrammeTable::ClearFieldFilter() {
    if (active_) CheckBrowse();
    hasCondition_ = false;
    conditionText_.clear();
}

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

const std::vector<uint32_t>* ProgrammeTable::ChannelRows() {
    static const std::vector<uint32_t> kNoRows;
    if (!ChannelCondition()) return nullptr;
    uint32_t id;
    if (!FindChannelId(conditionText_, id)) return &kNoRows;
    EnsureIndex();
    return sorted_ ? &index_.rowsInOrder(id, orderVersion_, orderPos_) : &index_.rowsOf(id);
}

void ProgrammeTable::MoveFirst() {
    CheckActive();
    CheckBrowse();
    if (const auto* rows = ChannelRows()) {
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
        if (!FindChannelId(conditionText_, id)) return false;
        EnsureIndex();
        uint32_t r = index_.first(id, value);
        if (!sorted_) {
            for (; r != kNone; r = index_.next(r)) {
                if (Visible(r)) return found(r);
            }
            return false;
        }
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
        double v = f.index == kStartDateTime ? row.start
                   : f.index == kEndDateTime ? row.end
                   : f.index == kFlag        ? row.flag
                                             : row.categorie;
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
