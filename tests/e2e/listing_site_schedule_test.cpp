// The listing site's rescheduled days (listings that changed between two visits) and its pages
// with a channel's column left out.
#include <httplib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <thread>
#include <tuple>

#include "base/area_table.h"
#include "base/datetime.h"
#include "download/stage_fixture.h"
#include "e2e/child_processes.h"
#include "schedule.h"
#include "site_server.h"
#include "slot_page.h"

namespace kestrel::testing {
namespace {

using listing::DayChanges;
using listing::Minute;
using listing::Programme;
using listing::Schedule;

// Minutes after midnight at which a broadcast day opens. Added to day * kDayMinutes it gives 5:00
// of that day, so a programme at 2:00 belongs to the broadcast day before.
constexpr Minute kDayStart = 5 * 60;

// The index of an area code in AreaCodes. An unknown code fails the test without ending it, as a
// function that returns a value cannot use ASSERT; the 0 merely lets the caller go on.
int Area(const std::string& code) {
    for (int i = 0; i < kAreaCount; ++i) {
        if (code == AreaCodes[static_cast<size_t>(i)]) return i;
    }
    ADD_FAILURE() << "no area " << code;
    return 0;
}

// Saturday 2005-01-01, the window of 2005-01-06.
int64_t Window() { return listing::WindowStartOf(static_cast<int64_t>(EncodeDate(2005, 1, 6))); }

// A tuple of references into p, so the result must not outlive the programme it was made from. A
// field missing from this list would go unnoticed by every comparison that rests on Same.
auto Fields(const Programme& p) {
    return std::tie(p.channel, p.start, p.end, p.title, p.markers, p.memo, p.showsEnd, p.offAir,
                    p.id);
}
bool Same(const Programme& a, const Programme& b) { return Fields(a) == Fields(b); }
// The form of std::equal that takes both ends gives false for lists of different lengths instead
// of reading past the shorter one.
bool SameLists(const std::vector<Programme>& a, const std::vector<Programme>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), Same);
}

// The broadcast day's programmes, channel by channel.
std::vector<std::vector<Programme>> ByChannel(const Schedule& s, int area, int64_t day) {
    const Minute from = day * listing::kDayMinutes + kDayStart;
    // Sized by the channel list and not by the programmes found, so a channel without any keeps
    // its place as an empty list and the index stays the channel's number.
    std::vector<std::vector<Programme>> out(s.channels(area).size());
    for (Programme& p : s.programmes(area, from, from + listing::kDayMinutes)) {
        out[static_cast<size_t>(p.channel)].push_back(std::move(p));
    }
    return out;
}

// The first slot page boundary after m.
Minute PageBottom(Minute m) {
    // Boundaries are sought from the day before to the day after, since the slots of one day need
    // not begin and end with the calendar day. Taking the first match relies on first minutes
    // rising from slot to slot and from day to day.
    const int64_t day = m / listing::kDayMinutes;
    for (int64_t d = day - 1; d <= day + 1; ++d) {
        for (int s = 0; s < listing::kSlotCount; ++s) {
            if (listing::SlotFirstMinute(d, s) > m) return listing::SlotFirstMinute(d, s);
        }
    }
    // Without a boundary in reach the answer is m itself. The invariants test then takes the
    // programme as ending beyond its page and so asks for a shown end, the stricter of its two
    // outcomes.
    return m;
}

// The programme that starts at exactly this minute, or nullptr. The pointer leads into the
// caller's list and holds only while that list is alive and unchanged.
const Programme* At(const std::vector<Programme>& list, Minute start) {
    for (const Programme& p : list) {
        if (p.start == start) return &p;
    }
    return nullptr;
}

// A seed and the days to reschedule, counted from Window(): with the window opening on 1 January,
// {"tokyo", 4} is 5 January.
struct RescheduleCase {
    uint64_t seed;
    std::vector<std::pair<const char*, int>> days;  // area code, day of the window
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// RescheduleCase. The first case prints as "seed 1 tokyo+4 tokyo+5 osaka+6".
void PrintTo(const RescheduleCase& c, std::ostream* os) {
    *os << "seed " << c.seed;
    for (const auto& [code, d] : c.days) *os << " " << code << "+" << d;
}

// Chosen for their edges: two neighbouring days of one area, the window's first day (0) and its
// last (28).
const RescheduleCase kRescheduleCases[] = {
    {1, {{"tokyo", 4}, {"tokyo", 5}, {"osaka", 6}}},
    {7, {{"hokk", 0}}},
    {20050105, {{"kanagawa", 28}, {"nawa", 13}}},
};

// Holds two schedules of one seed, of which just one has the named days rescheduled, so that a
// difference between them can be put down to the rescheduling.
class ListingSiteScheduleTest : public ::testing::TestWithParam<RescheduleCase> {
  protected:
    // Named() runs here before `changed` exists; that works because it reads the test parameter
    // and no member.
    ListingSiteScheduleTest() : plain(GetParam().seed), changed(GetParam().seed, Named()) {}

    // Turns the case's offsets into the absolute day numbers that Schedule and ParseReschedule
    // work with.
    listing::Reschedule Named() const {
        listing::Reschedule named;
        for (const auto& [code, d] : GetParam().days) named.insert({Area(code), Window() + d});
        return named;
    }

    Schedule plain, changed;
};

// Every channel still broadcasts from 5:00 to 5:00 without a gap or an overlap, every programme
// at least five minutes long, the pauses where they were and every end shown that the parser
// cannot take from the next programme on the same page.
TEST_P(ListingSiteScheduleTest, RescheduledDaysKeepTheSitesInvariants) {
    for (const auto& [area, day] : changed.reschedule()) {
        const auto before = ByChannel(plain, area, day);
        const auto after = ByChannel(changed, area, day);
        for (size_t c = 0; c < after.size(); ++c) {
            SCOPED_TRACE(::testing::Message()
                         << "area " << area << " day " << day << " channel " << c);
            const std::vector<Programme>& list = after[c];
            // Must end the test, because front() and back() below are undefined on an empty list.
            ASSERT_FALSE(list.empty());
            EXPECT_EQ(list.front().start, day * listing::kDayMinutes + kDayStart);
            // Together with the check that each end is the next one's start, the right first start
            // and last end prove that the 24 hours are filled exactly once.
            EXPECT_EQ(list.back().end, list.front().start + listing::kDayMinutes);
            // The last programme borders on the next broadcast day, so it has to stay as it was
            // for that day to remain untouched.
            EXPECT_TRUE(Same(list.back(), before[c].back()));
            std::vector<std::pair<Minute, Minute>> pausesBefore, pausesAfter;
            for (const Programme& p : before[c]) {
                if (p.offAir) pausesBefore.push_back({p.start, p.end});
            }
            for (size_t i = 0; i < list.size(); ++i) {
                const Programme& p = list[i];
                EXPECT_GE(p.end - p.start, 5) << p.start;
                if (i + 1 < list.size()) {
                    EXPECT_EQ(p.end, list[i + 1].start) << p.start;
                }
                if (p.offAir) pausesAfter.push_back({p.start, p.end});
                // The next programme's start is no help to the parser if it opens on a later page
                // or is a pause. With a page boundary at minute 720, a programme from 690 to 720
                // counts here: its successor opens on the following page.
                const bool nextElsewhere =
                    p.end >= PageBottom(p.start) || (i + 1 < list.size() && list[i + 1].offAir);
                // Reads as an implication: a programme that is no pause and whose successor is out
                // of the parser's reach must show its end.
                EXPECT_TRUE(p.offAir || !nextElsewhere || p.showsEnd) << p.start;
            }
            EXPECT_EQ(pausesAfter, pausesBefore);
        }
    }
}

// The changes are there, one retitle per area and day, and the listings bear out each of them:
// moved programmes five minutes off with all else kept, dropped ones gone, the retitled one at
// its time with its markers and a new title; any other programme as it was but for its end.
TEST_P(ListingSiteScheduleTest, ChangesListWhatTheListingsShow) {
    for (const auto& [area, day] : changed.reschedule()) {
        SCOPED_TRACE(::testing::Message() << "area " << area << " day " << day);
        const std::vector<std::string> names = changed.channels(area);
        // Gives names.size() for a name that is not found, which is why the callers check the
        // result against that size before they index with it.
        auto channel = [&names](const std::string& name) {
            return static_cast<size_t>(std::find(names.begin(), names.end(), name) - names.begin());
        };
        const auto before = ByChannel(plain, area, day);
        const auto after = ByChannel(changed, area, day);
        const DayChanges changes = changed.changes(area, day);
        EXPECT_FALSE(changes.moved.empty());
        EXPECT_FALSE(changes.dropped.empty());
        ASSERT_EQ(changes.retitled.size(), 1u);

        // Collects the moved and retitled programmes under their place in the new listings, so
        // that the sweep over all programmes below can pass them by.
        std::set<std::pair<size_t, Minute>> touched;  // (channel, start after)
        for (const DayChanges::Moved& m : changes.moved) {
            const size_t c = channel(m.channel);
            ASSERT_LT(c, names.size()) << m.channel;
            EXPECT_EQ(std::abs(m.newStart - m.oldStart), 5);
            const Programme* was = At(before[c], m.oldStart);
            const Programme* is = At(after[c], m.newStart);
            // Both lookups may give nullptr, so this has to stop the test before the pointers are
            // followed.
            ASSERT_TRUE(was && is) << m.oldStart;
            EXPECT_EQ(listing::TitleWithMarkers(*is), m.title);
            // The end is left out of the comparison, since a move may change it along with the
            // start.
            EXPECT_EQ(std::tie(is->title, is->markers, is->memo, is->id),
                      std::tie(was->title, was->markers, was->memo, was->id))
                << m.oldStart;
            // The old start must be vacant: a programme still found there would mean that the move
            // had left a copy behind or that another had slid into its place.
            EXPECT_EQ(At(after[c], m.oldStart), nullptr);
            touched.insert({c, m.newStart});
        }
        size_t dropped = 0;
        for (const DayChanges::Dropped& d : changes.dropped) {
            const size_t c = channel(d.channel);
            ASSERT_LT(c, names.size()) << d.channel;
            const Programme* was = At(before[c], d.start);
            ASSERT_NE(was, nullptr) << d.start;
            EXPECT_EQ(listing::TitleWithMarkers(*was), d.title);
            // A pause is never dropped, in line with the invariants test, which finds the same
            // pauses before and after.
            EXPECT_FALSE(was->offAir);
            EXPECT_EQ(At(after[c], d.start), nullptr) << d.start;
            ++dropped;
        }
        const DayChanges::Retitled& r = changes.retitled.front();
        const size_t rc = channel(r.channel);
        ASSERT_LT(rc, names.size());
        const Programme* was = At(before[rc], r.start);
        const Programme* is = At(after[rc], r.start);
        ASSERT_TRUE(was && is);
        EXPECT_EQ(listing::TitleWithMarkers(*was), r.oldTitle);
        EXPECT_EQ(listing::TitleWithMarkers(*is), r.newTitle);
        // Compares the bare titles, so a mere change of markers would not pass for a retitle.
        EXPECT_NE(is->title, was->title);
        // The start is the same by the lookup and the end by this check, so a retitled programme
        // keeps its whole time. Its memo is not compared and may differ.
        EXPECT_EQ(std::tie(is->end, is->markers, is->id),
                  std::tie(was->end, was->markers, was->id));
        touched.insert({rc, r.start});

        size_t countBefore = 0, countAfter = 0;
        for (size_t c = 0; c < after.size(); ++c) {
            countBefore += before[c].size();
            countAfter += after[c].size();
            for (const Programme& p : after[c]) {
                if (touched.count({c, p.start})) continue;
                const Programme* old = At(before[c], p.start);
                ASSERT_NE(old, nullptr) << c << " " << p.start;
                // A copy of the old programme that takes over the new end and showsEnd, so that
                // Same compares just the remaining seven fields.
                Programme endless = *old;
                endless.end = p.end;
                endless.showsEnd = p.showsEnd;
                EXPECT_TRUE(Same(p, endless)) << c << " " << p.start;
                // Whether the end is shown may change only where the end itself did.
                EXPECT_TRUE(p.end != old->end || p.showsEnd == old->showsEnd)
                    << c << " " << p.start;
            }
        }
        // Catches programmes that were added or lost without being listed: 40 before and 2 dropped
        // must leave 38.
        EXPECT_EQ(countAfter, countBefore - dropped);
    }
}

// Days and areas not named, the boundaries around the named days among them, are as without
// rescheduling; so are the channel lists.
TEST_P(ListingSiteScheduleTest, LeavesAllElseAsItWas) {
    // These three areas are checked in each case, so a case that names only "hokk" still shows
    // that other areas are unaffected. The set folds an area that is named twice into one.
    std::set<int> areas = {0, Area("tokyo"), Area("osaka")};
    for (const auto& [area, day] : changed.reschedule()) areas.insert(area);
    for (int area : areas) {
        EXPECT_EQ(changed.channels(area), plain.channels(area));
        // From one day before the window to one day after its last, day 28, so that a change
        // spilling over either edge is seen.
        for (int64_t day = Window() - 1; day <= Window() + 29; ++day) {
            // Only the named days are passed over. With Tokyo's days 4 and 5 named, days 3 and 6
            // are still compared, which covers the boundaries on both sides.
            if (changed.reschedule().count({area, day})) continue;
            SCOPED_TRACE(::testing::Message() << "area " << area << " day " << day);
            EXPECT_TRUE(changed.changes(area, day).moved.empty());
            const auto a = ByChannel(changed, area, day);
            const auto b = ByChannel(plain, area, day);
            ASSERT_EQ(a.size(), b.size());
            for (size_t c = 0; c < a.size(); ++c) EXPECT_TRUE(SameLists(a[c], b[c])) << c;
        }
    }
}

// Builds a second schedule from the same arguments and compares it with the fixture's, so a result
// that hung on anything but the seed and the named days would show.
TEST_P(ListingSiteScheduleTest, TheSameArgumentsGiveTheSameListings) {
    const Schedule again(GetParam().seed, Named());
    EXPECT_EQ(listing::ChangesCsv(again), listing::ChangesCsv(changed));
    for (const auto& [area, day] : changed.reschedule()) {
        // Starts at midnight and spans two calendar days, which takes in the whole broadcast day
        // from 5:00 to 5:00 and parts of both its neighbours.
        const Minute from = day * listing::kDayMinutes;
        EXPECT_TRUE(SameLists(again.programmes(area, from, from + 2 * listing::kDayMinutes),
                              changed.programmes(area, from, from + 2 * listing::kDayMinutes)));
    }
}

// Runs each TEST_P above once per case, with a newly built fixture, and so new schedules, each
// time.
INSTANTIATE_TEST_SUITE_P(ListingSiteSchedule, ListingSiteScheduleTest,
                         ::testing::ValuesIn(kRescheduleCases));

TEST(ListingSiteScheduleParseTest, ReadsAreasAndDaysOfTheWindow) {
    // An empty list and nullopt differ: the empty text is accepted and names no days, while
    // nullopt stands for a text that must be refused.
    struct Case {
        const char* text;
        std::optional<std::vector<std::pair<const char*, int>>> days;  // nullopt: refused
    };
    const Case cases[] = {
        {"tokyo:0105,0106;osaka:0107", {{{"tokyo", 4}, {"tokyo", 5}, {"osaka", 6}}}},
        {"", {{}}},
        {"kanagawa:0101;", {{{"kanagawa", 0}}}},
        {"nawa:0129", {{{"nawa", 28}}}},
        {"tokyo:0130", std::nullopt},  // after the window
        {"tokyo:1231", std::nullopt},  // before it
        {"tokyo:105", std::nullopt},
        {"tokyo:0105,,0106", std::nullopt},
        {"tokyo:", std::nullopt},
        {"tokyo", std::nullopt},
        {"tokio:0105", std::nullopt},
        {":0105", std::nullopt},
    };
    for (const Case& c : cases) {
        std::string error;
        const auto got = listing::ParseReschedule(c.text, Window(), error);
        // Has to stop the test on a mismatch, because *c.days below is undefined for a nullopt.
        ASSERT_EQ(got.has_value(), c.days.has_value()) << c.text;
        if (!got) {
            EXPECT_FALSE(error.empty()) << c.text;
            continue;
        }
        listing::Reschedule want;
        for (const auto& [code, d] : *c.days) want.insert({Area(code), Window() + d});
        EXPECT_EQ(*got, want) << c.text;
    }
}

// The site process as a test host drives it: what --changes lists is what --truth shows.
TEST(ListingSiteScheduleProcessTest, ChangesFileAgreesWithTheTruthFile) {
    TempFolder tmp;
    const std::string truthFile = tmp.path() + "/truth.csv", changesFile = tmp.path() + "/ch.csv";
    ListingSiteProcess site;
    ASSERT_TRUE(
        site.start(tmp.path(), {},
                   {"--today", "2005-01-06", "--truth", truthFile, "--truth-areas", "tokyo,osaka",
                    "--reschedule", "tokyo:0105,0106;osaka:0107", "--changes", changesFile}));
    site.stop();

    // Cuts a CSV text into rows of fields. getline takes the line feed away, so a proper CRLF line
    // still ends in a carriage return, which is checked and removed. Quotes have no meaning here,
    // so a field must not hold a comma; the callers' field counts would show one.
    auto lines = [](const std::string& text) {
        std::vector<std::vector<std::string>> out;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) {
            EXPECT_TRUE(!line.empty() && line.back() == '\r') << line;
            if (!line.empty()) line.pop_back();
            std::vector<std::string> fields;
            // getline yields nothing for an empty piece at the very end, so the added comma saves
            // a last empty field: "a,b," becomes "a,b,," and gives three fields, the third one
            // empty.
            std::istringstream cut(line + ",");
            for (std::string f; std::getline(cut, f, ',');) fields.push_back(f);
            out.push_back(fields);
        }
        return out;
    };
    // Titles by area, channel and start, the same three values by which a row of the changes file
    // is looked up below.
    std::map<std::tuple<std::string, std::string, std::string>, std::string> truth;
    for (const auto& f : lines(ReadText(truthFile))) {
        ASSERT_EQ(f.size(), 5u);
        truth[{f[0], f[1], f[2]}] = f[4];
    }
    const auto changes = lines(ReadText(changesFile));
    ASSERT_FALSE(changes.empty());
    EXPECT_EQ(changes.front(), (std::vector<std::string>{"area", "kind", "channel", "old_start",
                                                         "new_start", "title", "new_title"}));
    std::map<std::string, int> kinds;
    // Begins at 1 because row 0 is the header checked above.
    for (size_t i = 1; i < changes.size(); ++i) {
        const auto& f = changes[i];
        ASSERT_EQ(f.size(), 7u) << i;
        ++kinds[f[0] + " " + f[1]];
        // The title the truth file has at this start on the row's area and channel. "(none)" for a
        // missing entry lets a vacant time be compared like a title and read well in a failure.
        const auto at = [&](const std::string& start) {
            auto it = truth.find({f[0], f[2], start});
            return it == truth.end() ? std::string("(none)") : it->second;
        };
        if (f[1] == "moved") {
            EXPECT_EQ(at(f[4]), f[5]) << i;
            EXPECT_EQ(at(f[3]), "(none)") << i;
        } else if (f[1] == "dropped") {
            EXPECT_EQ(at(f[3]), "(none)") << i;
            // The joined text is empty only if both fields are, so this checks new_start and
            // new_title at once.
            EXPECT_EQ(f[4] + f[6], "") << i;
        } else {
            // Whatever is neither moved nor dropped must be a retitle; an unknown kind ends the
            // test here.
            ASSERT_EQ(f[1], "retitled") << i;
            EXPECT_EQ(f[3], f[4]) << i;
            EXPECT_EQ(at(f[3]), f[6]) << i;
            EXPECT_NE(f[5], f[6]) << i;
        }
    }
    for (const char* area : {"tokyo", "osaka"}) {
        EXPECT_GT(kinds[std::string(area) + " moved"], 0) << area;
        EXPECT_GT(kinds[std::string(area) + " dropped"], 0) << area;
    }
    // One retitle per area and day: two Tokyo days are named in --reschedule and one Osaka day.
    EXPECT_EQ(kinds["tokyo retitled"], 2);
    EXPECT_EQ(kinds["osaka retitled"], 1);
}

// A page's table as the browser lays it out: the head row's names and, column by column, the
// cells that open there; `sound` is false for a row with too many or too few cells.
struct Grid {
    std::vector<std::string> heads;
    std::vector<std::vector<std::string>> columns;
    bool sound = true;
};

// Places cells as the rowspan rules do: each goes to the leftmost column that no earlier cell
// still covers, and after each row all counts fall by one. With two columns and a first row of
// spans 2 and 1, the counts become 1 and 0, so the single cell of the second row lands in the
// second column.
Grid Lay(const std::string& html) {
    Grid g;
    const size_t head = html.find("<tr class=\"head\"");
    const size_t headEnd = html.find("</tr>", head);
    if (head == std::string::npos || headEnd == std::string::npos) return {{}, {}, false};
    // npos is the largest size_t, so this condition also ends the loop when no further "<th>"
    // exists.
    for (size_t th = html.find("<th>", head); th < headEnd; th = html.find("<th>", th + 1)) {
        g.heads.push_back(html.substr(th + 4, html.find("</th>", th) - th - 4));
    }
    g.columns.resize(g.heads.size());
    std::vector<long> busy(g.heads.size(), 0);  // rows each column is still taken
    // Only cells that open with exactly this text are seen. Any other leaves its column uncovered,
    // and the grid is then reported as unsound.
    const std::string open = "<td rowspan=\"";
    for (size_t tr = html.find("<tr>", headEnd); tr != std::string::npos;
         tr = html.find("<tr>", tr + 1)) {
        const size_t end = html.find("</tr>", tr);
        for (size_t td = html.find(open, tr); td < end; td = html.find(open, td + 1)) {
            const auto free = std::find(busy.begin(), busy.end(), 0);
            // All columns are taken, so the row has a cell too many.
            if (free == busy.end()) return {{}, {}, false};
            *free = std::atol(html.c_str() + td + open.size());
            // The stored text starts at "<td" and so includes the rowspan: comparing columns
            // compares the heights of the cells as well as their contents.
            g.columns[static_cast<size_t>(free - busy.begin())].push_back(
                html.substr(td, html.find("</td>", td) - td));
        }
        for (long& rows : busy) {
            // A column still at zero once the row's cells are placed is covered by nothing, so the
            // row has too few cells. The max keeps such a column at zero instead of letting it go
            // negative.
            if (rows == 0) g.sound = false;
            rows = std::max(0L, rows - 1);
        }
    }
    // All spans must run out with the last row; a cell that reaches below the table makes it
    // unsound.
    g.sound = g.sound && std::all_of(busy.begin(), busy.end(), [](long r) { return r == 0; });
    return g;
}

// leftOut counts channels from 0 without the column of hours.
struct NoColumnCase {
    const char* area;
    int day;  // of the window
    int slot;
    int leftOut;
};

// The page without a channel's column has neither its name nor its cells; every other column,
// and the table's layout, is as on the whole page.
TEST(ListingSiteScheduleNoColumnTest, LeavesOutExactlyThatChannel) {
    const Schedule schedule(1, listing::Reschedule{{Area("tokyo"), Window() + 4}});
    const NoColumnCase cases[] = {
        {"tokyo", 4, 0, 0},    // the first column, the late night
        {"tokyo", 4, 4, 3},    // a rescheduled day
        {"osaka", 10, 8, -1},  // the last column (-1), over midnight
        {"hokk", 20, 7, 1},
    };
    for (const NoColumnCase& c : cases) {
        const int area = Area(c.area);
        const int count = static_cast<int>(schedule.channels(area).size());
        // Areas need not have equally many channels, so the last column is worked out from the
        // area's own list.
        const int leftOut = c.leftOut >= 0 ? c.leftOut : count - 1;
        SCOPED_TRACE(::testing::Message() << c.area << " slot " << c.slot << " column " << leftOut);
        const std::string base = "http://127.0.0.1:8642/";
        const Grid whole = Lay(listing::SlotPage(schedule, area, Window() + c.day, c.slot, base));
        const Grid cut =
            Lay(listing::SlotPage(schedule, area, Window() + c.day, c.slot, base, leftOut));
        ASSERT_TRUE(whole.sound);
        ASSERT_TRUE(cut.sound);
        ASSERT_EQ(whole.heads.size(), static_cast<size_t>(count) + 1);  // and the hours
        // The hours take column 0 of the grid, so channel 3 stands in column 4.
        const size_t gone = static_cast<size_t>(leftOut) + 1;
        // Were the column empty on the whole page, its absence from the other page would prove
        // little.
        ASSERT_FALSE(whole.columns[gone].empty());
        Grid want = whole;
        want.heads.erase(want.heads.begin() + static_cast<long>(gone));
        want.columns.erase(want.columns.begin() + static_cast<long>(gone));
        EXPECT_EQ(cut.heads, want.heads);
        EXPECT_EQ(cut.columns, want.columns);
    }
}

// The site in this process, serving from a thread of its own until stop() (or its end).
class InProcessSite {
  public:
    InProcessSite() {
        options.today = static_cast<int64_t>(EncodeDate(2005, 1, 6));
        options.log = std::tmpfile();
        // The site is built only now because it takes the options, which must have their date and
        // log by then.
        site_.emplace(options);
        port = site_->bind(0);
        // After a failed bind no thread is started; tests see that by checking the port.
        if (port > 0) serving_ = std::thread([this] { site_->serve(); });
    }
    // The log is closed after stop() has joined the thread, since the site was given the same FILE
    // and may write to it while serving.
    ~InProcessSite() {
        stop();
        if (options.log) std::fclose(options.log);
    }
    // May be called more than once: tests call it and the destructor does so again, and joinable()
    // keeps a finished thread from being joined twice. A stop that overtakes serve() must still
    // end it, or the join would wait forever.
    void stop() {
        site_->stop();
        if (serving_.joinable()) serving_.join();
    }
    const listing::ListingSite& site() const { return *site_; }

    listing::SiteOptions options;
    int port = -1;

  private:
    std::optional<listing::ListingSite> site_;
    std::thread serving_;
};

// Asked for in the query, the fault serves that page whole, with a 200.
TEST(ListingSiteScheduleNoColumnTest, IsPlayedFromTheQuery) {
    InProcessSite running;
    ASSERT_NE(running.options.log, nullptr);
    ASSERT_GT(running.port, 0);
    const int port = running.port;
    httplib::Client client("127.0.0.1", port);
    // The path names 5 January, day 4 of the window, and the page expected below is that of slot
    // 4; a=2 picks the channel column to leave out.
    const auto res = client.Get("/tokyo/table/010513tb.htm?fault=nocolumn&a=2");
    // Stopped before the site's schedule is read below, so the serving thread has ended by then.
    // The site object itself lives on until the destructor.
    running.stop();
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    // The base address contains the port chosen at run time, so the expected page has to be made
    // with that same port.
    EXPECT_EQ(res->body, listing::SlotPage(running.site().schedule(), Area("tokyo"), Window() + 4,
                                           4, "http://127.0.0.1:" + std::to_string(port) + "/", 2));
}

// The site's threads share the broadcast days they have drawn: pages asked for all at once, of
// days that overlap, are each the page a schedule of their own makes.
TEST(ListingSiteScheduleNoColumnTest, PagesAskedAllAtOnceAreThoseOfAFreshSchedule) {
    InProcessSite running;
    ASSERT_NE(running.options.log, nullptr);
    ASSERT_GT(running.port, 0);
    const int port = running.port;
    const listing::SiteOptions& options = running.options;
    const std::string base = "http://127.0.0.1:" + std::to_string(port) + "/";
    // Built from the site's own seed and rescheduled days, but apart from it. The client threads
    // below all draw on this one object, so making pages from a const Schedule must allow
    // simultaneous calls.
    const Schedule fresh(options.seed, options.reschedule);
    constexpr int kClients = 8;
    // Sized in advance and never grown while the threads run. Client c writes only the elements
    // from c * 3 to c * 3 + 2, client 2 for instance 6, 7 and 8, so no lock is needed.
    std::vector<std::string> got(kClients * 3), want(kClients * 3);
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c) {
        // c is captured by value because the loop goes on changing it; the rest is captured by
        // reference and outlives the threads, which are joined below.
        clients.emplace_back([&, c] {
            httplib::Client client("127.0.0.1", port);
            for (int i = 0; i < 3; ++i) {
                // Spreads the requests over four days and nine slots so that days are shared:
                // clients 0 and 4 both ask for days 0, 1 and 2, the first with slots 0 to 2 and
                // the other with slots 3 to 5.
                const int day = (c + i) % 4, slot = (c * 3 + i) % 9;
                const std::string mmdd = FormatMmdd(static_cast<TDateTime>(Window() + day));
                const auto res = client.Get("/osaka/table/" + mmdd + kSlots[slot] + "tb.htm");
                // A failed request is stored as a text that matches no page, so it shows up in the
                // comparison at the end and the thread can carry on.
                got[static_cast<size_t>(c * 3 + i)] = res ? res->body : "(no answer)";
                want[static_cast<size_t>(c * 3 + i)] =
                    listing::SlotPage(fresh, Area("osaka"), Window() + day, slot, base);
            }
        });
    }
    // Both lists may be read only after all clients have been joined.
    for (std::thread& t : clients) t.join();
    running.stop();
    for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], want[i]) << i;
}

}  // namespace
}  // namespace kestrel::testing
