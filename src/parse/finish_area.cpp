#include "parse/finish_area.h"

#include "base/datetime.h"
#include "base/sjis.h"
#include "base/text_normalise.h"
#include "parse/listing_number.h"
#include "platform/services.h"
#include "table/programme_table.h"

namespace kestrel {

namespace {

void TakeLonger(std::string& kept, std::string text) {
    if (text.size() > kept.size()) kept = std::move(text);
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

void Write(ProgrammeTable& area, ProgrammeRecord p, TDateTime end) {
    p.end = end;
    area.AppendRecord(p);
}

}  // namespace

void FinishArea(ProgrammeTable& parsed, ProgrammeTable& area,
                const std::vector<std::string>& Channels) {
    parsed.SortByField("StartDateTime");
    for (const std::string& name : Channels) {
        // The records hold the name as the field stores it, cut to its size.
        parsed.SetFieldFilter("TVChannel", parsed.CutToField("TVChannel", name));
        parsed.SetFiltered(true);
        parsed.MoveFirst();
        if (parsed.AtEnd()) continue;
        ProgrammeRecord pending = parsed.ReadRecord();
        for (parsed.MoveNext(); !parsed.AtEnd(); parsed.MoveNext()) {
            const TDateTime start = parsed.ReadDateTime("StartDateTime");
            if (start != pending.start) {
                Write(area, pending, pending.end != 0 ? pending.end : start);
                pending = parsed.ReadRecord();
            } else {
                // One programme listed again: keep the longest texts and the last end given.
                TakeLonger(pending.title, parsed.ReadText("Title"));
                TakeLonger(pending.memo, parsed.ReadText("Memo"));
                const TDateTime end = parsed.ReadDateTime("EndDateTime");
                if (end != 0) pending.end = end;
                TakeLonger(pending.url, parsed.ReadText("url"));
            }
            platform::Ui().pump();
        }
        Write(area, pending, pending.end != 0 ? pending.end : EndFromMemo(pending));
    }
    parsed.SetFiltered(false);
    parsed.ClearFieldFilter();
}

}  // namespace kestrel
