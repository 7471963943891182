/*
 * Picks the fault, if there is one, to play for a requested path. match() holds the rule mutex
 * while it compares the file's stamp, rereads the rules if needed, finds the first glob that fits
 * and lets Played() decide whether that fault still has requests left. The counts have a mutex of
 * their own, taken inside the rule mutex and never the other way round.
 */
#include "fault_rules.h"

#include <fnmatch.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace listing {

// The whole word has to match, case included. FaultName() gives the same words back, so a new mode
// needs an entry in both.
std::optional<FaultMode> ParseFaultMode(const std::string& word) {
    if (word == "404") return FaultMode::NotFound;
    if (word == "403") return FaultMode::Forbidden;
    if (word == "touched") return FaultMode::Touched;
    if (word == "500") return FaultMode::ServerError;
    if (word == "short") return FaultMode::Short;
    if (word == "stall") return FaultMode::Stall;
    if (word == "drip") return FaultMode::Drip;
    if (word == "reset") return FaultMode::Reset;
    if (word == "file") return FaultMode::File;
    if (word == "endless") return FaultMode::Endless;
    if (word == "trickle") return FaultMode::Trickle;
    if (word == "huge") return FaultMode::Huge;
    if (word == "cut") return FaultMode::Cut;
    if (word == "cutchunked") return FaultMode::CutChunked;
    if (word == "none") return FaultMode::None;
    if (word == "late404") return FaultMode::Late404;
    if (word == "503") return FaultMode::Unavailable;
    if (word == "429") return FaultMode::TooManyRequests;
    if (word == "nocolumn") return FaultMode::NoColumn;
    if (word == "badchunk") return FaultMode::BadChunk;
    if (word == "hugechunk") return FaultMode::HugeChunk;
    if (word == "negchunk") return FaultMode::NegChunk;
    if (word == "length-1") return FaultMode::LengthMinusOne;
    if (word == "lengthtext") return FaultMode::LengthText;
    if (word == "bigheader") return FaultMode::BigHeader;
    if (word == "longheader") return FaultMode::LongHeader;
    return std::nullopt;
}

const char* FaultName(FaultMode mode) {
    switch (mode) {
        case FaultMode::None:
            return "none";
        case FaultMode::NotFound:
            return "404";
        case FaultMode::Forbidden:
            return "403";
        case FaultMode::Touched:
            return "touched";
        case FaultMode::ServerError:
            return "500";
        case FaultMode::Short:
            return "short";
        case FaultMode::Stall:
            return "stall";
        case FaultMode::Drip:
            return "drip";
        case FaultMode::Reset:
            return "reset";
        case FaultMode::File:
            return "file";
        case FaultMode::Late404:
            return "late404";
        case FaultMode::Endless:
            return "endless";
        case FaultMode::Trickle:
            return "trickle";
        case FaultMode::Huge:
            return "huge";
        case FaultMode::Cut:
            return "cut";
        case FaultMode::CutChunked:
            return "cutchunked";
        case FaultMode::Unavailable:
            return "503";
        case FaultMode::TooManyRequests:
            return "429";
        case FaultMode::NoColumn:
            return "nocolumn";
        case FaultMode::BadChunk:
            return "badchunk";
        case FaultMode::HugeChunk:
            return "hugechunk";
        case FaultMode::NegChunk:
            return "negchunk";
        case FaultMode::LengthMinusOne:
            return "length-1";
        case FaultMode::LengthText:
            return "lengthtext";
        case FaultMode::BigHeader:
            return "bigheader";
        case FaultMode::LongHeader:
            return "longheader";
    }
    // Reached only by a value that has no case above.
    return "?";
}

// Call with mutex_ held: rules_ and stamp_ change here without a lock of their own.
void FaultRules::reloadIfChanged() {
    struct stat st;
    if (::stat(file_.c_str(), &st) != 0) {
        // Without the file there are no rules. The stamp goes back to -1 so that the file is read
        // again once it returns, even with its old time and size.
        rules_.clear();
        stamp_ = -1;
        return;
    }
    // Time in nanoseconds plus size: 10 s and 5 ns with 120 bytes give 10000000125.
    const long long stamp = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL +
                            st.st_mtim.tv_nsec + static_cast<long long>(st.st_size);
    if (stamp == stamp_) return;
    stamp_ = stamp;
    rules_.clear();
    counts_.clear();
    std::ifstream in(file_);
    std::string line;
    while (std::getline(in, line)) {
        // Cut before the words are split, so a glob cannot contain '#'.
        if (auto hash = line.find('#'); hash != std::string::npos) line.resize(hash);
        std::istringstream words(line);
        std::string glob, mode;
        if (!(words >> glob >> mode)) continue;
        auto parsed = ParseFaultMode(mode);
        if (!parsed) continue;
        Rule rule{glob, {}};
        rule.fault.mode = *parsed;
        // The file name comes before the numbers and is one word, so it cannot contain spaces.
        if (*parsed == FaultMode::File) words >> rule.fault.file;
        std::vector<long> numbers;
        for (std::string word; words >> word;) {
            if (word == "for") {
                long n = 0;
                // "503 for 2" sets times to 2 and leaves a at -1. Whatever follows the count is
                // ignored.
                if (words >> n) rule.fault.times = n;
                break;
            }
            numbers.push_back(std::atol(word.c_str()));
        }
        // Numbers go by position: to give b, a has to be given too. Those left out stay -1.
        if (numbers.size() > 0) rule.fault.a = numbers[0];
        if (numbers.size() > 1) rule.fault.b = numbers[1];
        if (numbers.size() > 2) rule.fault.c = numbers[2];
        rules_.push_back(rule);
    }
}

long RequestCounts::next(const std::string& key) {
    std::lock_guard<std::mutex> lock(mutex_);
    // A new key starts at 0, so its first request gets 0 and leaves 1 behind.
    return counts_[key]++;
}

void RequestCounts::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    counts_.clear();
}

Fault Played(const Fault& fault, const std::string& path, RequestCounts& counts) {
    if (fault.mode == FaultMode::None || fault.times < 0) return fault;
    // With times 2, the counts 0 and 1 play the fault and 2 gets an empty one. Faults without a
    // limit returned above and are not counted.
    return counts.next(path) < fault.times ? fault : Fault{};
}

Fault FaultRules::match(const std::string& path) {
    if (file_.empty()) return {};
    std::lock_guard<std::mutex> lock(mutex_);
    reloadIfChanged();
    for (const Rule& r : rules_) {
        // With flags 0 a '*' also matches '/'. The first fit ends the search even when its fault
        // is used up, so no later rule steps in.
        if (::fnmatch(r.glob.c_str(), path.c_str(), 0) == 0) return Played(r.fault, path, counts_);
    }
    return {};
}

}  // namespace listing
