// Whole programme records in and out of the table.
#include "table/programme_table.h"

namespace kestrel {

ProgrammeRecord ProgrammeTable::ReadRecord() const {
    ProgrammeRecord r;
    ReadRecord(r);
    return r;
}

void ProgrammeTable::ReadRecord(ProgrammeRecord& r) const {
    CheckActive();
    r.start = ReadDateTime(fields_[kStartDateTime]);
    r.end = ReadDateTime(fields_[kEndDateTime]);
    const Row* row = ViewRow();
    const auto text = [&](int field, std::string& out) {
        out.assign(row ? TextOf(*row, field) : std::string_view());
    };
    text(kTVChannel, r.channel);
    text(kTitle, r.title);
    text(kMemo, r.memo);
    text(kUrl, r.url);
}

void ProgrammeTable::AppendRecord(const ProgrammeRecord& record) {
    AppendRecord();
    // The record's texts in one allocation, not one for each that outgrows the others.
    pending_.texts.reserve(record.title.size() + record.memo.size() + record.url.size());
    WriteDateTime(fields_[kStartDateTime], record.start);
    WriteText(fields_[kTVChannel], record.channel);
    WriteDateTime(fields_[kEndDateTime], record.end);
    WriteText(fields_[kTitle], record.title);
    WriteText(fields_[kMemo], record.memo);
    WriteText(fields_[kUrl], record.url);
    WriteInteger(fields_[kFlag], 0);
    PostRecord();
}

}  // namespace kestrel
