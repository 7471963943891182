// Typed access to the fields of the current record (or of the record the filter callback
// tests, or of the pending one).
#include <string>

#include "platform/services.h"
#include "table/programme_format.h"
#include "table/programme_table.h"

namespace kestrel {

namespace {

// Picks the record a field call works on and turns its packed values into text, integers or
// date-times and back. Reads go through ViewRow and treat a missing record like a null value,
// while writes change only the pending record after CheckWritable. A value counts only while its
// field is marked present in the row, so each write ends by setting that mark. Texts pass through
// Store, which cuts them to the field's size and keeps a channel as the id of its interned name.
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

}  // namespace

// Folds only ASCII letters, so other bytes of a name must match exactly. An unknown name ends in
// Fail, so callers can use the reference without a test.
const TField& ProgrammeTable::Field(std::string_view name) const {
    for (const TField& f : fields_) {
        if (SameName(f.fieldName, name)) return f;
    }
    Fail("項目 '" + std::string(name) + "' が見つかりません");
}

// The tested row comes first, so a filter callback reads that row while current_ keeps its place.
// After MoveNext has run off the end, this still gives the last record, because current_ is left
// on it.
const ProgrammeTable::Row* ProgrammeTable::ViewRow() const {
    if (testing_ != kNone) return &rows_[testing_];
    if (mode_ != Mode::Browse) return &pending_;
    if (current_ != kNone) return &rows_[current_];
    return nullptr;
}

std::string_view ProgrammeTable::TextOf(const Row& row, int field) const {
    if (!row.has(field)) return {};
    if (field == kTVChannel) return channels_.name(row.channel);
    return row.text(Row::TextSlot(field));
}

std::string ProgrammeTable::ReadText(const TField& field) const {
    CheckActive();
    const Row* row = ViewRow();
    if (!row || !row->has(field.index)) return {};
    switch (field.type) {
        case FieldType::Text:
            return std::string(TextOf(*row, field.index));
        case FieldType::Integer:
            return std::to_string(row->integer(field.index));
        case FieldType::DateTime:
            break;
    }
    return FormatDateTime(row->dateTime(field.index), platform::Loc().timeFormat());
}

int32_t ProgrammeTable::ReadInteger(const TField& field) const {
    CheckActive();
    CheckType(field, FieldType::Integer);
    const Row* row = ViewRow();
    // Null reads as 0 here, so only IsNull tells it from a stored 0.
    if (!row || !row->has(field.index)) return 0;
    return row->integer(field.index);
}

TDateTime ProgrammeTable::ReadDateTime(const TField& field) const {
    CheckActive();
    CheckType(field, FieldType::DateTime);
    const Row* row = ViewRow();
    if (!row || !row->has(field.index)) return 0;
    return row->dateTime(field.index);
}

bool ProgrammeTable::IsNull(const TField& field) const {
    CheckActive();
    const Row* row = ViewRow();
    return !row || !row->has(field.index);
}

void ProgrammeTable::Store(Row& row, const TField& field, std::string_view text) {
    // The cut comes before idOf, so names that differ only beyond the field's size share one
    // channel id.
    text = CutToSize(text, field.size);
    if (field.index == kTVChannel) {
        row.channel = channels_.idOf(text);
    } else {
        row.setText(Row::TextSlot(field.index), text);
    }
    // An empty text is marked too: it reads like null, yet IsNull gives false for it.
    row.mark(field.index);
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
    pending_.integer(field.index) = value;
    pending_.mark(field.index);
}

void ProgrammeTable::WriteDateTime(const TField& field, TDateTime value) {
    CheckWritable();
    CheckType(field, FieldType::DateTime);
    pending_.dateTime(field.index) = value;
    pending_.mark(field.index);
}

void ProgrammeTable::ClearValue(const TField& field) {
    CheckWritable();
    if (field.type == FieldType::Text) {
        if (field.index == kTVChannel) {
            pending_.channel = 0;
        } else {
            pending_.setText(Row::TextSlot(field.index), {});
        }
    }
    // An integer or date-time keeps its old number in the record; dropping the mark is what makes
    // it null, so readers must test has() first.
    pending_.unmark(field.index);
}

std::string ProgrammeTable::CutToField(std::string_view name, std::string_view text) const {
    const TField& f = Field(name);
    return std::string(f.type == FieldType::Text ? CutToSize(text, f.size) : text);
}

}  // namespace kestrel
