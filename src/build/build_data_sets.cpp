// The build stage: every data set file is loaded, every covered area file merged into it by
// channel and exact start, and the file written back.
#include "build/build_data_sets.h"

#include "base/area_table.h"
#include "build/merge_record.h"
#include "build/xmltv_document.h"
#include "build/xmltv_export.h"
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
          xmltv_(ReadXmltvOutput()) {}

    // Whatever ends the stage, the data set table is left unfiltered: written while filtered,
    // it would keep only one channel's records.
    ~BuildStage() {
        run_.ChannelFilter.clear();
        mas_.ClearFieldFilter();
        mas_.SetFiltered(false);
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
        mas_.Open();
        // A data set reads only its own flags: one left from the data set before must not
        // bring that data set's areas in.
        AreaFlags flags{};
        ReadDataSetAreas(n, flags);
        // This run's records of the data set's areas, for its XMLTV document.
        XmltvWriter xmltv;
        for (int a = 0; a < kAreaCount && !stopped(); ++a) {
            if (flags[a]) mergeAreaFile(n, a, xmltv_ ? &xmltv : nullptr);
            platform::Ui().pump();
        }
        mas_.ClearFieldFilter();
        mas_.SetFiltered(false);
        if (mas_.Active()) mas_.Close();
        if (sub_.Active()) sub_.Close();
        // A merge cut short by Stop or Skip would give a document that lacks programmes: the
        // one of an earlier run stays.
        if (xmltv_ && !stopped()) WriteXmltvFile(run_, n, xmltv);
    }

    void mergeAreaFile(int n, int a, XmltvWriter* xmltv) {
        const std::string code = AreaCodes[a];
        run_.View().setDetail("データセット" + std::to_string(n + 1) + ": " + AreaNameOf(code) +
                              "マージ中...");
        if (sub_.Active()) sub_.Close();
        sub_.SetPersistentFile(AreaFileName(temp_, code), ProgrammeTable::FileLife::Temporary);
        sub_.Open();
        while (!sub_.AtEnd() && !stopped()) {
            if (xmltv) xmltv->Add(code, sub_.ReadRecord());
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
    const bool xmltv_;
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
