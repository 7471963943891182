/*
 * Walks a page's grid text and turns its cells into programme records. The first line has to be
 * the header, because later lines are judged by it: a cell under an empty name sets a running
 * clock, a cell under a channel name is a programme. The clock carries over from cell to cell and
 * from row to row, so fields must be taken left to right and top to bottom. A programme that shows
 * no time of its own starts at that clock.
 */
#include "parse/convert_grid.h"

#include <algorithm>
#include <cstdint>

#include "base/csv_line.h"
#include "base/sjis.h"
#include "base/sjis_search.h"
#include "base/stop_bytes.h"
#include "parse/listing_number.h"
#include "platform/services.h"
#include "table/programme_table.h"

namespace kestrel {

namespace {

// Up to `count` bytes from position `from` (counted from 1; a position below 1 counts as 1).
std::string_view Copy(std::string_view s, long long from, long long count) {
    if (from < 1) from = 1;
    if (count <= 0 || from > static_cast<long long>(s.size())) return {};
    const size_t start = static_cast<size_t>(from - 1);
    return s.substr(start, std::min(static_cast<size_t>(count), s.size() - start));
}

// ';' lies below 0x40, so it is never the second byte of a double-byte character.
std::string_view BeforeSemicolon(std::string_view s) {
    const auto p = s.find(';');
    // Without a ';' there is no leading part: such a header field marks a time column, and such a
    // programme cell has no title.
    return p == std::string_view::npos ? std::string_view() : s.substr(0, p);
}

std::string_view AfterSemicolon(std::string_view s) {
    const auto p = s.find(';');
    return p == std::string_view::npos ? s : s.substr(p + 1);
}

// Hour and minute are 16-bit: a default of -1 becomes 65535.
uint16_t Low16(int value) { return static_cast<uint16_t>(value); }

class GridConverter {
  public:
    GridConverter(int slotHour, TDateTime pageDate, ProgrammeTable& table,
                  std::vector<GridColumn>* spans)
        : slotHour_(slotHour),
          pageDate_(pageDate),
          table_(table),
          columns_(spans),
          currentHour_(Low16(slotHour)) {}

    void header(const std::vector<std::string>& fields, std::vector<std::string>& channels) {
        channels.clear();
        for (const std::string& f : fields) channels.emplace_back(BeforeSemicolon(f));
        if (!columns_) return;
        columns_->assign(channels.size(), GridColumn());
        for (size_t i = 0; i < fields.size(); ++i) {
            std::string_view number = BeforeSemicolon(AfterSemicolon(fields[i]));
            // "A;1ch;" gives "1", while a lone "ch" stays as it is. Without a second ';' the
            // number is empty.
            if (number.size() > 2 && number.substr(number.size() - 2) == "ch") {
                number.remove_suffix(2);
            }
            (*columns_)[i].number.assign(Trim(number));
        }
    }

    void dataRow(const std::vector<std::string>& fields, const std::vector<std::string>& channels) {
        for (size_t i = 0; i < fields.size(); ++i) {
            // A field beyond the header belongs to no column: no record, no change.
            if (i < channels.size()) {
                if (channels[i].empty()) {
                    timeField(fields[i]);
                } else {
                    programmeField(i, channels[i], fields[i]);
                }
            }
            platform::Ui().pump();
        }
    }

  private:
    // The slot day rule: early slots show the evening before, late slots the small hours after.
    TDateTime slotTime(uint16_t hour, uint16_t minute) const {
        // Slot 5 puts 23:30 on the day before (23 > 12) but 12:00 on pageDate_; slot 23 puts 3:00
        // on the day after (3 < 4) but 4:00 on pageDate_. Slots 7 to 19 never move the day.
        TDateTime day = pageDate_;
        if (slotHour_ < 7 && hour > slotHour_ + 7) {
            day -= 1;
        } else if (slotHour_ > 19 && hour < slotHour_ - 19) {
            day += 1;
        }
        return day + EncodeTime(hour, minute);
    }

    // The end day rule looks at the slot only, never at the programme's start.
    TDateTime endTime(uint16_t hour, uint16_t minute) const {
        // With slot 5, an end at 1:00 falls on the day after pageDate_, one at 5:00 on pageDate_
        // itself.
        return (hour < slotHour_ ? pageDate_ + 1 : pageDate_) + EncodeTime(hour, minute);
    }

    void programmeField(size_t column, const std::string& channel, std::string_view f) {
        TDateTime start = 0, end = 0;
        // A ':' as second or third byte means the cell opens with its own time. In
        // "23:30Title;memo;link" p is 3, the hour is bytes 1 and 2, the minute bytes 4 and 5, and
        // the rest begins at byte 6.
        if ((f.size() >= 2 && f[1] == ':') || (f.size() >= 3 && f[2] == ':')) {
            const long long p = static_cast<long long>(f.find(':')) + 1;  // from 1
            const uint16_t hour = Low16(ReadNumber(Copy(f, 1, p - 1), -1));
            const uint16_t minute = Low16(ReadNumber(Copy(f, p + 1, 2), -1));
            f = Copy(f, p + 3, static_cast<long long>(f.size()));
            start = slotTime(hour, minute);
        }
        const std::string_view title = BeforeSemicolon(f);
        f = AfterSemicolon(f);
        const std::string_view memo = BeforeSemicolon(f);
        if (!memo.empty() && memo.back() == ')') {
            // "(～23:30)" or "(～5:30)": two minute digits before ")", one or two hour digits.
            const long long l = static_cast<long long>(memo.size());
            const uint16_t minute = Low16(ReadNumber(Copy(memo, l - 2, 2), 60));
            // In "(～5:30)" these two bytes are the second half of the double-byte "～" and the "5".
            // That is no number, so 60 comes back and the single digit is read instead.
            int hour = ReadNumber(Copy(memo, l - 5, 2), 60);
            if (hour == 60) hour = ReadNumber(Copy(memo, l - 4, 1), -1);
            end = endTime(Low16(hour), minute);
        }
        const std::string_view link = AfterSemicolon(f);
        if (start == 0) start = slotTime(currentHour_, currentMinute_);
        // A covered grid position is written as a blank without a ';', so its title is empty and
        // it gives no record.
        if (title.empty() || title == channel || start == 0) return;
        // One record reused for every programme: its strings keep their room from page to page.
        record_.start = start;
        record_.end = end;
        record_.channel.assign(channel);
        record_.title.assign(title);
        record_.memo.assign(memo);
        record_.url.assign(link);
        table_.AppendRecord(record_);
        if (columns_) Widen((*columns_)[column], start, end > start ? end : start);
    }

    static void Widen(GridColumn& span, TDateTime first, TDateTime last) {
        // An unlisted span holds zeros, which lie before any real start, so the first record has
        // to set both bounds unconditionally.
        if (!span.listed || first < span.first) span.first = first;
        if (!span.listed || last > span.last) span.last = last;
        span.listed = true;
    }

    // Hour labels (5時, 深夜1時) set the hour, other texts the minute.
    void timeField(std::string_view f) {
        const auto ji = FindWholeChars(f, "時");
        if (ji != std::string_view::npos) {
            const auto late = FindWholeChars(f, "深夜");
            std::string_view number;
            if (late != std::string_view::npos) {
                // 深夜 is two double-byte characters, hence the 4. For 深夜1時, late is 0 and ji is 5,
                // so from is 5, the count is 1 and the number is "1".
                const long long from = static_cast<long long>(late) + 1 + 4;
                number = Copy(f, from, static_cast<long long>(ji) + 1 - from);
            } else {
                number = f.substr(0, ji);
            }
            // 24 here and 60 below lie outside a clock's range; they matter only once a programme
            // without its own time uses the clock. The minute is left as it was.
            currentHour_ = Low16(ReadNumber(Trim(number), 24));
        } else if (!f.empty()) {
            currentMinute_ = Low16(ReadNumber(f, 60));
        }
    }

    const int slotHour_;
    const TDateTime pageDate_;
    ProgrammeTable& table_;
    std::vector<GridColumn>* columns_;
    uint16_t currentHour_;
    uint16_t currentMinute_ = 0;
    ProgrammeRecord record_;
};

}  // namespace

void ConvertGridText(std::string_view Grid, int SlotHour, TDateTime PageDate,
                     std::vector<std::string>& Channels, ProgrammeTable& table,
                     std::vector<GridColumn>* Columns) {
    // Cleared here because an empty text never reaches header(); Channels keeps its old names in
    // that case.
    if (Columns) Columns->clear();
    GridConverter converter(SlotHour, PageDate, table, Columns);
    std::vector<std::string> fields;
    std::string_view rest = Grid;
    for (long long lineNumber = 0; !rest.empty(); ++lineNumber) {
        // A line ends at CR LF, LF or CR, as a text file's line does.
        const size_t end = static_cast<size_t>(
            StopBytes<'\r', '\n'>::Find(rest.data(), rest.data() + rest.size()) - rest.data());
        const std::string_view line = rest.substr(0, end);
        // At the end of the text neither test below passes, so a last line without a line end is
        // still converted and leaves rest empty.
        size_t next = end;
        if (next < rest.size() && rest[next] == '\r') ++next;
        if (next < rest.size() && rest[next] == '\n') ++next;
        rest.remove_prefix(next);
        SplitCsvLine(line, fields);
        if (lineNumber == 0) {
            converter.header(fields, Channels);
        } else {
            converter.dataRow(fields, Channels);
        }
        platform::Ui().pump();
    }
}

void ConvertGrid(const std::string& GridPath, int SlotHour, TDateTime PageDate,
                 std::vector<std::string>& Channels, ProgrammeTable& table) {
    std::string grid;
    if (!platform::Fs().readFile(GridPath, grid)) return;  // one attempt
    ConvertGridText(grid, SlotHour, PageDate, Channels, table);
}

}  // namespace kestrel
