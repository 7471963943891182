// The parse stage: every page fetched in this run becomes programme records, and each area's
// records become its area file in the temporary folder.

#include "parse/parse_listings.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "base/area_table.h"
#include "base/error.h"
#include "base/sjis.h"
#include "parse/convert_grid.h"
#include "parse/finish_area.h"
#include "parse/grid_file.h"
#include "parse/page_name.h"
#include "parse/page_read_ahead.h"
#include "platform/services.h"
#include "platform/temp_folder.h"
#include "run/run_context.h"
#include "table/programme_fields.h"

namespace kestrel {

namespace {

const char* const kGridFileName = "kestrel.csv";
const char* const kParseWorkFileName = "kestrel.dat";

class ParseStage {
  public:
    explicit ParseStage(RunContext& run)
        : run_(run),
          state_(run.State()),
          mas_(run.kbmMemTableMas()),
          sub_(run.kbmMemTableSub()),
          temp_(platform::GetTempFolder()),
          cache_(state_.DataDir + "\\Cache\\") {
        // Years are inferred against the window this run downloaded, not one computed anew
        // after midnight.
        windowStart_ = RunWindowStart(state_);
    }

    // One read-ahead serves every area: its readers start once, and read the next area's first
    // pages while the area before is finished. Pages whose bytes the download stage kept are
    // not read at all.
    void run() {
        state_.Covered.clear();
        if (stopped()) return;  // stopped during the download: nothing to read ahead
        struct Dropped {
            RunState& state;
            ~Dropped() { state.FetchedBytes.clear(); }  // whatever was not taken
        } dropped{state_};
        std::vector<platform::DirEntry> areas;
        platform::Fs().listFolder(cache_, areas);
        std::vector<std::string> toRead;
        std::vector<size_t> firstPage;
        for (const platform::DirEntry& entry : areas) {
            firstPage.push_back(pages_.size());
            for (std::string& path : fetchedPages(entry.name)) {
                const bool held = state_.FetchedBytes.holds(path);
                pages_.push_back({path, held ? kHeld : toRead.size()});
                if (!held) toRead.push_back(std::move(path));
            }
        }
        firstPage.push_back(pages_.size());
        PageReadAhead reader(std::move(toRead));
        for (size_t a = 0; a < areas.size(); ++a) {
            if (stopped()) break;
            area(areas[a].name, reader, firstPage[a], firstPage[a + 1]);
            platform::Ui().pump();
        }
        // No grid file is written any more; one that an earlier version left goes.
        platform::Fs().removeFile(temp_ + kGridFileName);
    }

  private:
    static constexpr size_t kHeld = SIZE_MAX;
    // A page of the stage: its bytes are held, or page `read` of the read-ahead.
    struct StagePage {
        std::string path;
        size_t read;
    };

    bool stopped() const { return state_.StopFlag || state_.SkipFlag; }

    // The area's pages are pages_[first, end).
    void area(const std::string& code, PageReadAhead& reader, size_t first, size_t end) {
        if (mas_.Active()) mas_.Close();
        const std::string workFile = temp_ + kParseWorkFileName;
        platform::Fs().removeFile(workFile);
        mas_.SetPersistentFile(workFile, ProgrammeTable::FileLife::Temporary);
        mas_.Open();
        state_.SkipFlag = false;
        run_.View().setDetail(AreaNameOf(code) + "解析中...");
        area_ = AreaIndexOf(code);
        areaSpans_.clear();
        areaChannels_.clear();

        for (size_t i = first; i < end; ++i) {
            if (stopped()) break;
            page(reader, pages_[i]);
            platform::Ui().pump();
        }
        if (mas_.Active()) mas_.Close();

        if (stopped()) return;
        mas_.Open();
        const std::string areaFile = AreaFileName(temp_, code);
        platform::Fs().removeFile(areaFile);
        sub_.SetPersistentFile(areaFile, ProgrammeTable::FileLife::Temporary);
        sub_.Open();
        FinishArea(mas_, sub_, areaChannels_);
        if (mas_.Active()) mas_.Close();
        if (sub_.Active()) sub_.Close();
        keepSpans(code);
    }

    // Every span belongs to a channel whose records the area file now holds.
    void keepSpans(const std::string& code) {
        const int area = AreaIndexOf(code);
        if (area >= 0) {
            for (const auto& [channel, span] : areaSpans_) state_.Covered.Add(area, channel, span);
        }
        areaSpans_.clear();
    }

    // The area is finished with the channels of all its pages: a channel that one page leaves
    // out (the last one, say) keeps what the other pages listed. A name new to the area goes
    // after the name before it in its page's header, so the order is the header's whatever the
    // order the pages come in.
    void addAreaChannels() {
        const auto at = [&](const std::string& name) {
            return std::find(areaChannels_.begin(), areaChannels_.end(), name);
        };
        for (size_t i = 0; i < channels_.size(); ++i) {
            if (at(channels_[i]) != areaChannels_.end()) continue;
            const auto place = i == 0 ? areaChannels_.begin() : std::next(at(channels_[i - 1]));
            areaChannels_.insert(place, channels_[i]);
        }
    }

    static std::string StoredChannel(const std::string& name) {
        return std::string(CutToSize(name, kProgrammeFields[kTVChannel].size));
    }

    // The area's cache pages fetched in this run, in the folder's order.
    std::vector<std::string> fetchedPages(const std::string& code) {
        const std::string folder = cache_ + code + "\\";
        std::vector<platform::DirEntry> files;
        platform::Fs().listFolder(folder, files);
        std::vector<std::string> paths;
        for (const platform::DirEntry& file : files) {
            if ((file.attributes & platform::kAttrDirectory) || !IsCachePageName(file.name))
                continue;
            std::string path = folder + file.name;
            if (state_.FetchedPages.contains(path)) paths.push_back(std::move(path));
        }
        return paths;
    }

    // Whatever goes wrong with one page (a bad value, a page too big for memory, a file that
    // cannot be read) costs that page, not the run: the records read so far stay.
    // The grid file's text goes from the writer to the reader in memory: writing, truncating
    // and reading a file for every page would cost more than all the rest (under Wine a round
    // trip to the server each).
    void page(PageReadAhead& reader, const StagePage& page) {
        const std::string& path = page.path;
        const std::string name = ExtractFileName(path);
        const auto read = [&](std::string& data) {
            return page.read == kHeld ? state_.FetchedBytes.take(path, data)
                                      : reader.take(page.read, data);
        };
        channels_.clear();
        try {
            if (gridWriter_.Lay(path, read) > 0) {
                const PageDateSlot when = DecodePageName(name, windowStart_);
                ConvertGridText(gridWriter_.Text(), when.SlotHour, when.PageDate, channels_, mas_,
                                &columns_);
                // Only a page converted to its end tells what the site lists now.
                for (size_t i = 0; i < columns_.size() && i < channels_.size(); ++i) {
                    const GridColumn& c = columns_[i];
                    if (c.listed) {
                        areaSpans_.emplace_back(StoredChannel(channels_[i]),
                                                TimeSpan{c.first, c.last});
                    }
                    if (area_ >= 0 && !c.number.empty() && !channels_[i].empty()) {
                        state_.ChannelNumbers[static_cast<size_t>(area_)]
                                             [StoredChannel(channels_[i])] = c.number;
                    }
                }
            }
        } catch (const std::exception& e) {
            if (mas_.Active()) mas_.CancelRecord();  // a record left half-written
            run_.Log(ErrorMessage(e) + " (" + name + ")", true);
        }
        addAreaChannels();  // a page that failed part way keeps its records too
    }

    RunContext& run_;
    RunState& state_;
    ProgrammeTable& mas_;
    ProgrammeTable& sub_;
    const std::string temp_;
    const std::string cache_;
    TDateTime windowStart_ = 0;
    std::vector<std::string> channels_;      // of the page's header
    std::vector<std::string> areaChannels_;  // of the area's pages, each name once
    int area_ = -1;                    // of the area being parsed; -1 for a folder that is no area
    std::vector<GridColumn> columns_;  // of the page being converted
    std::vector<std::pair<std::string, TimeSpan>> areaSpans_;  // of the area's pages so far
    GridFileWriter gridWriter_;     // its grid and buffers serve every page
    std::vector<StagePage> pages_;  // every area's, area after area
};

}  // namespace

void ParseListings(RunContext& run) {
    run.State().SkipFlag = false;
    struct ClearDetail {
        RunContext& run;
        ~ClearDetail() { run.View().setDetail(""); }
    } clearDetail{run};
    ParseStage(run).run();
}

}  // namespace kestrel
