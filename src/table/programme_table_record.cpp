// Whole programme records in and out of the table.
#include "table/programme_table.h"

namespace kestrel {

ProgrammeRecord ProgrammeTable::ReadRecord() const {
    ProgrammeRecord r;
    r.start = ReadDateTime(fields_[kStartDateTime]);
    r.end = ReadDateTime(fields_[kEndDateTime]);
    r.channel = ReadText(fields_[kTVChannel]);
    r.title = ReadText(fields_[kTitle]);
    r.memo = ReadText(fields_[kMemo]);
    r.url = ReadText(fields_[kUrl]);
    return r;
}

void ProgrammeTable::AppendRecord(const ProgrammeRecord& record) {
    AppendRecord();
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
