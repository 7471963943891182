#include "parse/finish_area.h"

#include "base/datetime.h"
#include "base/sjis.h"
#include "base/text_normalise.h"
#include "parse/listing_number.h"
#include "platform/services.h"
#include "table/programme_table.h"

namespace kestrel {

namespace {

void TakeLonger(std::string& kept, std::string& text) {
    if (text.size() > kept.size()) kept.swap(text);  // text is read anew before its next use
}

// A channel's last programme has no next start: a memo that is a time (２３３０, 530) gives its
// end, on the start's day or the day after; anything else ends it at its start.
TDateTime EndFromMemo(const ProgrammeRecord& p) {
    const int n = ReadNumber(Trim(ToHalfWidth(p.memo)), 0);
    if (n <= 0) return p.start;
    const int hour = n / 100, minute = n % 100;
    if (hour > 23 || minute > 59) return p.start;
    TDateTime end = DateOf(p.start) + EncodeTime(hour, minute);
    if (p.start > end) end += 1;
    return end;
}

// The record is read anew after it is written: its end may be set here.
void Write(ProgrammeTable& area, ProgrammeRecord& p, TDateTime end) {
    p.end = end;
    area.AppendRecord(p);
}

}  // namespace

void FinishArea(ProgrammeTable& parsed, ProgrammeTable& area,
                const std::vector<std::string>& Channels) {
    parsed.SortByField("StartDateTime");
    const TField& startField = parsed.Field("StartDateTime");
    // Two records whose strings keep their room: no allocation per record once grown.
    ProgrammeRecord pending, next;
    for (const std::string& name : Channels) {
        // The records hold the name as the field stores it, cut to its size.
        parsed.SetFieldFilter("TVChannel", parsed.CutToField("TVChannel", name));
        parsed.SetFiltered(true);
        parsed.MoveFirst();
        if (parsed.AtEnd()) continue;
        parsed.ReadRecord(pending);
        for (parsed.MoveNext(); !parsed.AtEnd(); parsed.MoveNext()) {
            const TDateTime start = parsed.ReadDateTime(startField);
            if (start != pending.start) {
                Write(area, pending, pending.end != 0 ? pending.end : start);
                parsed.ReadRecord(pending);
            } else {
                // One programme listed again: keep the longest texts and the last end given.
                parsed.ReadRecord(next);
                TakeLonger(pending.title, next.title);
                TakeLonger(pending.memo, next.memo);
                if (next.end != 0) pending.end = next.end;
                TakeLonger(pending.url, next.url);
            }
            platform::Ui().pump();
        }
        Write(area, pending, pending.end != 0 ? pending.end : EndFromMemo(pending));
    }
    parsed.SetFiltered(false);
    parsed.ClearFieldFilter();
}

}  // namespace kestrel
