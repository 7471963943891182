/*
 * Makes up television listings from a seed, so that the same seed, area, channel and day give the
 * same programmes each time. plainDay() draws one channel's day, broadcastDay() joins the channels
 * and alters the days named for rescheduling, cachedDay() keeps the results, and programmes() cuts
 * a time range out of them. changes() runs the same drawing again to collect what was altered.
 * Everything hangs on the order of the random draws: one added, removed or skipped shifts all that
 * its stream gives afterwards.
 */
#include "schedule.h"

#include <algorithm>
#include <map>

namespace listing {

namespace {

constexpr Minute kDayStart = 5 * 60;  // a broadcast day runs from 5:00 to 5:00

// splitmix64: small, fast and the same everywhere.
class Random {
  public:
    explicit Random(uint64_t seed) : state_(seed) {}
    uint64_t next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // From 0 to n - 1; n must be above 0, as it is the divisor.
    int below(int n) { return static_cast<int>(next() % static_cast<uint64_t>(n)); }
    bool chance(int percent) { return below(100) < percent; }

  private:
    uint64_t state_;
};

// Multiplying a first makes the order of the arguments count, so area 1, channel 2 does not simply
// share a seed with area 2, channel 1.
uint64_t Mix(uint64_t a, uint64_t b) { return Random(a * 0x100000001B3ull ^ b).next(); }

const char* const kChannelPool[] = {
    "日本テレビ", "ＴＢＳ",       "フジテレビ", "テレビ朝日", "テレビ東京",
    "ＭＸテレビ", "テレビ神奈川", "関西テレビ", "毎日放送",   "朝日放送",
    "読売テレビ", "中京テレビ",   "東海テレビ", "北海道放送", "九州朝日放送",
    "琉球放送",   "山陽放送",     "中国放送",   "新潟放送",   "静岡放送",
};

const char* const kGenres[] = {
    "ニュース",     "天気予報",   "連続ドラマ",   "映画劇場",   "アニメ",       "料理の時間",
    "旅の窓",       "音楽の広場", "スポーツ中継", "クイズ王国", "ドキュメント", "バラエティー",
    "時代劇",       "子ども広場", "英会話入門",   "将棋講座",   "囲碁の世界",   "野球中継",
    "サッカー中継", "競馬中継",   "健康相談",     "美術散歩",   "科学の扉",     "お笑い劇場",
};

const char* const kSubtitles[] = {
    "",         "",           "",           "",           "「春の便り」", "「夜明け前」",
    "「再会」", "「旅立ち」", "「最終章」", "「特別編」", "▽話題の人",    "▽列島各地から",
};

const char* const kCast[] = {
    "山田太郎", "鈴木花子", "佐藤一郎", "田中美和", "高橋健", "伊藤由紀",
};

// The first slot page boundary (1, 4, 7, 10, 13, 16, 19, 21 or 23 o'clock) after m.
Minute NextSlotStart(Minute m) {
    // 25 is 1:00 of the next day: from 23:00 on, no hour of the same day is left. A start exactly
    // on a boundary gets the following one, so 19:00 gives 21:00.
    static const int kHours[] = {1, 4, 7, 10, 13, 16, 19, 21, 23, 25};
    const Minute day = m / kDayMinutes * kDayMinutes;
    for (int h : kHours) {
        if (day + h * 60 > m) return day + h * 60;
    }
    return day + kDayMinutes + 60;
}

// A programme shows its end whenever the next one may be on another page.
bool EndMustShow(const Programme& p, Minute pauseStart) {
    // The >= matters: a programme from 18:30 to 19:00 ends right on the boundary, and its
    // successor starts on the next page.
    return p.end >= NextSlotStart(p.start) || p.end == pauseStart;
}

// Repeats are weights: 30 minutes comes up 4 times in 13, 60 minutes 3 times. All are multiples of
// 5, which keeps starts on a five-minute grid.
const int kDurations[] = {5, 10, 15, 30, 30, 30, 30, 45, 60, 60, 60, 90, 120};

// TitleWithMarkers() looks names up with at(), which throws on an unknown one, so each image that
// plainDay() marks needs an entry here.
const std::map<std::string, std::string>& MarkerWords() {
    static const std::map<std::string, std::string> words = {
        {"moji.gif", "【文字】"}, {"shu.gif", "【終】"},     {"sai.gif", "【再】"},
        {"shin.gif", "【新】"},   {"shuwa.gif", "【手話】"}, {"2.gif", "【二】"},
        {"w.gif", "【天気】"},    {"n.gif", "【ニュース】"},
    };
    return words;
}

}  // namespace

// The position in this list is the channel number used everywhere else. Two fixed names come
// first, then 4 to 7 from the pool, each erased once picked so that none appears twice.
std::vector<std::string> Schedule::channels(int area) const {
    Random r(Mix(seed_, static_cast<uint64_t>(area) + 1000));
    std::vector<std::string> names = {"ＮＨＫ総合", "ＮＨＫ教育"};
    std::vector<std::string> pool(std::begin(kChannelPool), std::end(kChannelPool));
    const int commercial = 4 + r.below(4);
    for (int i = 0; i < commercial; ++i) {
        const int pick = r.below(static_cast<int>(pool.size()));
        names.push_back(pool[static_cast<size_t>(pick)]);
        pool.erase(pool.begin() + pick);
    }
    return names;
}

// Fills the day without gaps: each programme starts where the one before ended, and the last ends
// at 5:00 sharp. Each channel and day has its own seed, so days can be drawn in any order.
std::vector<Programme> Schedule::plainDay(int area, int channel, int64_t day) const {
    Random r(Mix(Mix(seed_, static_cast<uint64_t>(area)),
                 Mix(static_cast<uint64_t>(channel), static_cast<uint64_t>(day))));
    const Minute dayStart = day * kDayMinutes + kDayStart;
    const Minute dayEnd = dayStart + kDayMinutes;
    // Some channels pause from about 2:00 to about 4:30.
    Minute pauseStart = dayEnd, pauseEnd = dayEnd;
    // Channel 0 never pauses. The others may, from between 2:00 and 2:55 until between 4:30 and
    // 4:55, which leaves room for a programme before the day ends.
    if (channel > 0 && r.chance(30)) {
        pauseStart = dayStart + 21 * 60 + 5 * r.below(12);
        pauseEnd = dayStart + 23 * 60 + 30 + 5 * r.below(6);
    }
    std::vector<Programme> out;
    Minute t = dayStart;
    while (t < dayEnd) {
        Programme p;
        p.channel = channel;
        p.start = t;
        p.id = r.next() % 1000000000ull;
        if (t == pauseStart) {
            p.end = pauseEnd;
            p.offAir = true;
            p.title = "（放送休止）";
            out.push_back(std::move(p));
            t = pauseEnd;
            continue;
        }
        // Cutting at the pause makes t land exactly on pauseStart, which the test above relies on.
        // With a pause at 2:10, an hour starting at 1:50 ends at 2:10.
        const Minute limit = t < pauseStart ? pauseStart : dayEnd;
        p.end = std::min(limit, t + kDurations[r.below(std::size(kDurations))]);
        const char* genre = kGenres[r.below(std::size(kGenres))];
        p.title = std::string(genre) + kSubtitles[r.below(std::size(kSubtitles))];
        auto mark = [&p](const char* gif) {
            p.markers += (p.markers.empty() ? "" : " ") + std::string(gif);
        };
        if (p.title == "天気予報") mark("w.gif");
        if (p.title == "ニュース") mark("n.gif");
        if (r.chance(15)) mark("sai.gif");
        if (r.chance(20)) mark("moji.gif");
        if (r.chance(5)) mark("shin.gif");
        if (r.chance(3)) mark("shuwa.gif");
        if (r.chance(5)) mark("2.gif");
        if (r.chance(70))
            p.memo = std::string("出演：") + kCast[r.below(std::size(kCast))] + "ほか";
        // The draw stands first so that it is made for every programme; the other way round, a
        // forced end would skip it and change the rest of the day.
        p.showsEnd = r.chance(80) || EndMustShow(p, pauseStart);
        out.push_back(std::move(p));
        t = out.back().end;
    }
    return out;
}

// Changes are worked out channel by channel: first moves, then omissions, then one new title, and
// last the list is rebuilt. A null `changes` gives the same listings without the record.
std::vector<std::vector<Programme>> Schedule::broadcastDay(int area, int64_t day,
                                                           DayChanges* changes) const {
    const std::vector<std::string> names = channels(area);
    std::vector<std::vector<Programme>> out;
    for (int c = 0; c < static_cast<int>(names.size()); ++c) {
        out.push_back(plainDay(area, c, day));
    }
    if (reschedule_.count({area, day}) == 0) return out;

    enum class Fate { Kept, Moved, Dropped };
    constexpr Minute kShortest = 5;
    // Shared by all channels: at most one programme per area and day gets a new title, in the
    // first channel that has a fitting one.
    bool retitled = false;
    for (int c = 0; c < static_cast<int>(names.size()); ++c) {
        const std::string& name = names[static_cast<size_t>(c)];
        std::vector<Programme>& list = out[static_cast<size_t>(c)];
        // A stream of its own, so the plain listings stay as they were.
        Random r(Mix(Mix(seed_ ^ 0x5245534348454455ull, static_cast<uint64_t>(area)),
                     Mix(static_cast<uint64_t>(c), static_cast<uint64_t>(day))));
        const size_t n = list.size();
        std::vector<Fate> fate(n, Fate::Kept);
        // The first and the last programme stay, so the days before and after meet as before. A
        // pause keeps its place: nothing next to it moves, nothing right after it is left out.
        for (size_t i = 1; i + 1 < n; ++i) {
            // Both draws come before the tests, so a programme that is passed over uses up as many
            // as one that moves.
            const bool pick = r.below(6) == 0;
            const Minute start = list[i].start + (r.chance(50) ? 5 : -5);
            // Never two in a row, so a moved programme's old start is left to nobody.
            if (!pick || fate[i - 1] == Fate::Moved || list[i - 1].offAir || list[i].offAir ||
                list[i + 1].offAir) {
                continue;
            }
            // Both neighbours of the moved boundary keep at least five minutes. A programme from
            // 10:05 to 10:10 cannot start at 10:10, as nothing of it would be left.
            if (start - list[i - 1].start < kShortest || list[i].end - start < kShortest) continue;
            if (changes) {
                changes->moved.push_back({name, list[i].start, start, TitleWithMarkers(list[i])});
            }
            // The one before grows or shrinks with the move, so that no gap or overlap appears.
            list[i - 1].end = start;
            list[i].start = start;
            fate[i] = Fate::Moved;
        }
        for (size_t i = 1; i + 1 < n; ++i) {
            const bool pick = r.below(10) == 0;
            // Only unmoved programmes are left out, and never two in a row. One right after a
            // pause stays because its time would otherwise be added to the pause.
            if (!pick || fate[i] != Fate::Kept || fate[i - 1] == Fate::Dropped || list[i].offAir ||
                list[i - 1].offAir) {
                continue;
            }
            fate[i] = Fate::Dropped;
        }
        if (!retitled) {
            // One whose times stay as they were, so that only its title tells it apart.
            std::vector<size_t> fits;
            for (size_t i = 0; i + 1 < n; ++i) {
                // The next one must be kept as well: if it moved or was left out, this one's end
                // would change too.
                if (fate[i] == Fate::Kept && fate[i + 1] == Fate::Kept && !list[i].offAir) {
                    fits.push_back(i);
                }
            }
            if (!fits.empty()) {
                Programme& p =
                    list[fits[static_cast<size_t>(r.below(static_cast<int>(fits.size())))]];
                std::string genre = kGenres[r.below(std::size(kGenres))];
                // Tests whether the old title begins with the drawn genre; if so another is taken,
                // so the genre itself differs.
                if (p.title.rfind(genre, 0) == 0) {
                    genre = genre == kGenres[0] ? kGenres[1] : kGenres[0];
                }
                const std::string oldTitle = TitleWithMarkers(p);
                p.title = genre + "（内容変更）";
                if (changes) {
                    changes->retitled.push_back({name, p.start, oldTitle, TitleWithMarkers(p)});
                }
                retitled = true;
            }
        }

        // Found again from the list, as plainDay() does not hand it back. Without a pause it is
        // the end of the day, as it is there.
        Minute pauseStart = day * kDayMinutes + kDayStart + kDayMinutes;
        for (const Programme& p : list) {
            if (p.offAir) pauseStart = p.start;
        }
        std::vector<Programme> kept;
        for (size_t i = 0; i < n; ++i) {
            if (fate[i] != Fate::Dropped) {
                kept.push_back(std::move(list[i]));
                continue;
            }
            if (changes) {
                changes->dropped.push_back({name, list[i].start, TitleWithMarkers(list[i])});
            }
            // The programme before takes over the time: 9:00 to 9:30 followed by an omitted 9:30
            // to 10:30 becomes 9:00 to 10:30. There is always one before, since the first is never
            // left out.
            kept.back().end = list[i].end;
        }
        for (Programme& p : kept) {
            // Ends have shifted, so the rule is applied again. One from 18:00 that ended at 18:55
            // and now ends at 19:00 has to show it. Ends already shown stay shown.
            if (!p.offAir) p.showsEnd = p.showsEnd || EndMustShow(p, pauseStart);
        }
        list = std::move(kept);
    }
    return out;
}

DayChanges Schedule::changes(int area, int64_t day) const {
    DayChanges changes;
    // Drawn anew rather than taken from the cache, which holds the listings but not what was
    // altered.
    if (reschedule_.count({area, day}) != 0) broadcastDay(area, day, &changes);
    return changes;
}

std::shared_ptr<const Schedule::Day> Schedule::cachedDay(int area, int64_t day) const {
    // A month of one area is some thirty days; the ground truth of every area walks them all, so
    // the cache starts again when it holds more than a few areas' months.
    constexpr size_t kMostDays = 256;
    {
        std::lock_guard<std::mutex> lock(days_->mutex);
        const auto it = days_->days.find({area, day});
        if (it != days_->days.end()) return it->second;
    }
    // Drawn without the lock, so other threads need not wait. Two may draw the same day at once;
    // the results are equal, and emplace() keeps the first.
    auto drawn = std::make_shared<const Day>(broadcastDay(area, day, nullptr));
    std::lock_guard<std::mutex> lock(days_->mutex);
    // Readers hold shared pointers, so the days they are using survive the clearing.
    if (days_->days.size() >= kMostDays) days_->days.clear();
    return days_->days.emplace(std::make_pair(area, day), std::move(drawn)).first->second;
}

// Returns what overlaps [from, to), ordered by channel and then by start. A programme that ends at
// `from` or starts at `to` is not included.
std::vector<Programme> Schedule::programmes(int area, Minute from, Minute to) const {
    std::vector<std::vector<Programme>> byChannel(channels(area).size());
    // Broadcast day d covers [d 5:00, d+1 5:00).
    const int64_t first = (from - kDayStart) / kDayMinutes - 1;
    const int64_t last = (to - kDayStart) / kDayMinutes + 1;
    for (int64_t d = first; d <= last; ++d) {
        const std::shared_ptr<const Day> day = cachedDay(area, d);
        for (size_t c = 0; c < day->size(); ++c) {
            for (const Programme& p : (*day)[c]) {
                if (p.end > from && p.start < to) byChannel[c].push_back(p);
            }
        }
    }
    std::vector<Programme> out;
    for (std::vector<Programme>& programmes : byChannel) {
        for (Programme& p : programmes) out.push_back(std::move(p));
    }
    return out;
}

std::string TitleWithMarkers(const Programme& p) {
    std::string title = p.title;
    size_t pos = 0;
    while (pos < p.markers.size()) {
        size_t space = p.markers.find(' ', pos);
        // The last name has no space after it, so it runs to the end of the string, and pos then
        // passes the end and stops the loop.
        if (space == std::string::npos) space = p.markers.size();
        title += MarkerWords().at(p.markers.substr(pos, space - pos));
        pos = space + 1;
    }
    return title;
}

}  // namespace listing
