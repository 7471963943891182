// The build stage: every data set file is loaded, every covered area file merged into it by
// channel and exact start, the records this run's pages no longer list taken out, and the file
// written back.
#include "merge/build_data_sets.h"

#include "base/area_table.h"
#include "base/error.h"
#include "base/sjis.h"
#include "merge/data_set_xmltv.h"
#include "merge/merge_record.h"
#include "merge/stale_records.h"
#include "merge/xmltv_document.h"
#include "merge/xmltv_export.h"
#include "platform/services.h"
#include "platform/temp_folder.h"
#include "run/host_config.h"
#include "run/host_files.h"
#include "run/run_context.h"

namespace kestrel {

namespace {

class BuildStage {
  public:
    explicit BuildStage(RunContext& run)
        : run_(run),
          state_(run.State()),
          mas_(run.kbmMemTableMas()),
          sub_(run.kbmMemTableSub()),
          temp_(platform::GetTempFolder()),
          xmltvKind_(ReadXmltvOutputKind()),
          xmltv_(xmltvKind_ != XmltvOutput::Off),
          dropStale_(ReadDropStale()) {}

    // Whatever ends the stage, the data set table is left unfiltered: written while filtered,
    // it would keep only one channel's records.
    ~BuildStage() {
        run_.ChannelFilter.clear();
        mas_.ClearFieldFilter();
        mas_.SetFiltered(false);
        mas_.SetKeepBadLines(false);
    }

    void run() {
        run_.ChannelFilter.clear();
        for (int n = 0; n < state_.DataSetCount && !state_.StopFlag; ++n) {
            dataSet(n);
            platform::Ui().pump();
        }
        run_.ChannelFilter.clear();
        for (const char* code : AreaCodes) platform::Fs().removeFile(AreaFileName(temp_, code));
    }

  private:
    bool stopped() const { return state_.StopFlag || state_.SkipFlag; }

    void dataSet(int n) {
        if (mas_.Active()) mas_.Close();
        mas_.SetPersistentFile(DataSetFileName(n));
        mas_.SetFiltered(true);
        mas_.SetKeepBadLines(true);
        mas_.Open();
        if (!keepBadLines(n)) {
            mas_.Discard();  // the file, bad lines and all, stays as it was
            return;
        }
        // A data set reads only its own flags: one left from the data set before must not
        // bring that data set's areas in.
        AreaFlags flags{};
        ReadDataSetAreas(n, flags);
        AreaRecords seen{RunProgrammes(), XmltvAreas(flags, PreviousXmltv(n)), XmltvWriter()};
        if (xmltv_) {
            seen.xmltv.SetSourceUrl(ReadListingBaseUrl());
            for (int a = 0; a < kAreaCount; ++a) {
                if (flags[a]) seen.xmltv.SetChannelNumbers(AreaCodes[a], state_.ChannelNumbers[a]);
            }
        }
        for (int a = 0; a < kAreaCount && !stopped(); ++a) {
            if (flags[a]) mergeAreaFile(n, a, seen);
            platform::Ui().pump();
        }
        // A merge cut short by Stop or Skip has not seen every programme of this run: nothing
        // may be judged stale by it, and its document would lack programmes (the one of an
        // earlier run stays).
        const bool whole = !stopped() && mas_.Active();
        if (whole && dropStale_) dropStale(n, flags, seen.programmes);
        mas_.ClearFieldFilter();
        mas_.SetFiltered(false);
        if (whole && xmltv_) {
            AddDataSetProgrammes(mas_, RunWindowStart(state_), seen.channelAreas, seen.xmltv);
        }
        if (mas_.Active()) mas_.Close();
        if (sub_.Active()) sub_.Close();
        if (whole && xmltv_) WriteXmltvFile(run_, n, seen.xmltv, gzip());
    }

    // What the area files of this run brought to the data set.
    struct AreaRecords {
        RunProgrammes programmes;
        XmltvAreas channelAreas;
        XmltvWriter xmltv;  // this run's programmes as each area lists them, then the rest
    };

    bool gzip() const { return xmltvKind_ == XmltvOutput::Gzip; }

    // Lines of the data set file that could not be read are added, byte for byte, to the end of
    // tvdata<n>.bad beside it before the file is written without them. False when they could not
    // be kept: then nothing may be written over the file.
    bool keepBadLines(int n) {
        const std::vector<std::string> bad = mas_.TakeBadLines();
        if (bad.empty()) return true;
        const std::string file = DataSetFileName(n);
        const std::string badFile = file.substr(0, file.size() - 4) + ".bad";
        // What the file held stays ahead; the whole is on disk before the data set file that
        // lacks these lines replaces the old one.
        std::string text;
        if (platform::Fs().fileExists(badFile) && !platform::Fs().readFile(badFile, text)) {
            run_.Log(FileErrorText(FileAction::Read, badFile), true);
            return false;
        }
        for (const std::string& line : bad) text += line + "\r\n";
        const std::string temp = badFile + ".$$$";
        if (!platform::Fs().writeFileDurable(temp, text) ||
            !platform::Fs().replaceFile(temp, badFile)) {
            platform::Fs().removeFile(temp);
            run_.Log(FileErrorText(FileAction::Write, badFile), true);
            return false;
        }
        run_.Log(ExtractFileName(file) + " の読めない " + std::to_string(bad.size()) + " 行を " +
                     ExtractFileName(badFile) + " に移しました",
                 true);
        return true;
    }

    std::string PreviousXmltv(int n) const { return xmltv_ ? ReadXmltvFile(n, gzip()) : ""; }

    void dropStale(int n, const AreaFlags& flags, RunProgrammes& programmes) {
        programmes.Seal();
        const StaleCounts counts = DropStaleRecords(mas_, state_.Covered.Of(flags), programmes,
                                                    RunWindowStart(state_), run_.ChannelFilter);
        if (counts.any()) run_.Log(StaleLogLine(n, counts));
    }

    void mergeAreaFile(int n, int a, AreaRecords& seen) {
        const std::string code = AreaCodes[a];
        run_.View().setDetail("データセット" + std::to_string(n + 1) + ": " + AreaNameOf(code) +
                              "マージ中...");
        if (sub_.Active()) sub_.Close();
        sub_.SetPersistentFile(AreaFileName(temp_, code), ProgrammeTable::FileLife::Temporary);
        sub_.Open();
        ProgrammeRecord record;
        while (!sub_.AtEnd() && !stopped()) {
            if (dropStale_ || xmltv_) {
                sub_.ReadRecord(record);
                if (dropStale_) seen.programmes.Add(record);
                if (xmltv_) {
                    seen.channelAreas.Listed(record.channel, record.start, a);
                    seen.xmltv.Add(code, record);
                }
            }
            MergeAreaRecord(sub_, mas_, run_.ChannelFilter);
            sub_.MoveNext();
            platform::Ui().pump();
        }
        sub_.Close();
    }

    RunContext& run_;
    RunState& state_;
    ProgrammeTable& mas_;
    ProgrammeTable& sub_;
    const std::string temp_;
    const XmltvOutput xmltvKind_;
    const bool xmltv_;
    const bool dropStale_;
};

}  // namespace

void BuildDataSets(RunContext& run) {
    struct ClearDetail {
        RunContext& run;
        ~ClearDetail() { run.View().setDetail(""); }
    } clearDetail{run};
    BuildStage(run).run();
}

}  // namespace kestrel
