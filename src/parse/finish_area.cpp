#include "parse/finish_area.h"

#include "base/datetime.h"
#include "base/sjis.h"
#include "parse/listing_number.h"
#include "parse/text_normalise.h"
#include "platform/services.h"
#include "table/programme_table.h"

namespace kestrel {

namespace {

struct Programme {
    std::string channel, title, memo, url;
    TDateTime start = 0, end = 0;
};

// The fields the finishing reads and writes, looked up once (a lookup by name compares names).
struct Fields {
    explicit Fields(const ProgrammeTable& t)
        : start(t.Field("StartDateTime")),
          channel(t.Field("TVChannel")),
          end(t.Field("EndDateTime")),
          title(t.Field("Title")),
          memo(t.Field("Memo")),
          url(t.Field("url")),
          flag(t.Field("flag")) {}
    const TField &start, &channel, &end, &title, &memo, &url, &flag;
};

Programme ReadProgramme(const ProgrammeTable& t, const Fields& f) {
    Programme p;
    p.channel = t.ReadText(f.channel);
    p.title = t.ReadText(f.title);
    p.memo = t.ReadText(f.memo);
    p.url = t.ReadText(f.url);
    p.start = t.ReadDateTime(f.start);
    p.end = t.ReadDateTime(f.end);
    return p;
}

void TakeLonger(std::string& kept, std::string text) {
    if (text.size() > kept.size()) kept = std::move(text);
}

// A channel's last programme has no next start: a memo that is a time (２３３０, 530) gives its
// end, on the start's day or the day after; anything else ends it at its start.
TDateTime EndFromMemo(const Programme& p) {
    const int n = ReadNumber(Trim(ToHalfWidth(p.memo)), 0);
    if (n <= 0) return p.start;
    const int hour = n / 100, minute = n % 100;
    if (hour > 23 || minute > 59) return p.start;
    TDateTime end = DateOf(p.start) + EncodeTime(hour, minute);
    if (p.start > end) end += 1;
    return end;
}

void Write(ProgrammeTable& area, const Fields& f, const Programme& p, TDateTime end) {
    area.AppendRecord();
    area.WriteDateTime(f.start, p.start);
    area.WriteText(f.channel, p.channel);
    area.WriteDateTime(f.end, end);
    area.WriteText(f.title, p.title);
    area.WriteText(f.memo, p.memo);
    area.WriteText(f.url, p.url);
    area.WriteInteger(f.flag, 0);
    area.PostRecord();
}

}  // namespace

void FinishArea(ProgrammeTable& parsed, ProgrammeTable& area,
                const std::vector<std::string>& Channels) {
    const Fields in(parsed), out(area);
    parsed.SortByField("StartDateTime");
    for (const std::string& name : Channels) {
        // The records hold the name as the field stores it, cut to its size.
        parsed.SetFieldFilter("TVChannel", parsed.CutToField("TVChannel", name));
        parsed.SetFiltered(true);
        parsed.MoveFirst();
        if (parsed.AtEnd()) continue;
        Programme pending = ReadProgramme(parsed, in);
        for (parsed.MoveNext(); !parsed.AtEnd(); parsed.MoveNext()) {
            const TDateTime start = parsed.ReadDateTime(in.start);
            if (start != pending.start) {
                Write(area, out, pending, pending.end != 0 ? pending.end : start);
                pending = ReadProgramme(parsed, in);
            } else {
                // One programme listed again: keep the longest texts and the last end given.
                TakeLonger(pending.title, parsed.ReadText(in.title));
                TakeLonger(pending.memo, parsed.ReadText(in.memo));
                const TDateTime end = parsed.ReadDateTime(in.end);
                if (end != 0) pending.end = end;
                TakeLonger(pending.url, parsed.ReadText(in.url));
            }
            platform::Ui().pump();
        }
        Write(area, out, pending, pending.end != 0 ? pending.end : EndFromMemo(pending));
    }
    parsed.SetFiltered(false);
    parsed.ClearFieldFilter();
}

}  // namespace kestrel
