// The build stage: every data set file is loaded, every covered area file merged into it by
// channel and exact start, and the file written back.
#include "app/form_dll.h"
#include "app/host_config.h"
#include "app/stages.h"
#include "download/area_table.h"
#include "platform/services.h"
#include "platform/temp_folder.h"
#include "table/merge_record.h"

namespace kestrel {

namespace {

class BuildStage {
  public:
    explicit BuildStage(TFormDLL& form)
        : form_(form),
          state_(form.State()),
          mas_(form.kbmMemTableMas()),
          sub_(form.kbmMemTableSub()),
          temp_(platform::GetTempFolder()) {}

    // Whatever ends the stage, the data set table is left unfiltered: written while filtered,
    // it would keep only one channel's records.
    ~BuildStage() {
        form_.ChannelFilter.clear();
        mas_.ClearFieldFilter();
        mas_.SetFiltered(false);
    }

    void run() {
        form_.ChannelFilter.clear();
        for (int n = 0; n < state_.DataSetCount && !state_.StopFlag; ++n) {
            dataSet(n);
            platform::Ui().pump();
        }
        form_.ChannelFilter.clear();
        for (const char* code : AreaCodes) platform::Fs().removeFile(temp_ + code + ".dat");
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
        for (int a = 0; a < kAreaCount && !stopped(); ++a) {
            if (flags[a]) mergeAreaFile(n, a);
            platform::Ui().pump();
        }
        mas_.ClearFieldFilter();
        mas_.SetFiltered(false);
        if (mas_.Active()) mas_.Close();
        if (sub_.Active()) sub_.Close();
    }

    void mergeAreaFile(int n, int a) {
        const std::string code = AreaCodes[a];
        form_.View().setDetail("データセット" + std::to_string(n + 1) + ": " + AreaNameOf(code) +
                               "マージ中...");
        if (sub_.Active()) sub_.Close();
        sub_.SetPersistentFile(temp_ + code + ".dat");
        sub_.Open();
        while (!sub_.AtEnd() && !stopped()) {
            MergeAreaRecord(sub_, mas_, form_.ChannelFilter);
            sub_.MoveNext();
            platform::Ui().pump();
        }
        sub_.Close();
    }

    TFormDLL& form_;
    RunState& state_;
    ProgrammeTable& mas_;
    ProgrammeTable& sub_;
    const std::string temp_;
};

}  // namespace

void BuildDataSets(TFormDLL& form) {
    struct ClearDetail {
        TFormDLL& form;
        ~ClearDetail() { form.View().setDetail(""); }
    } clearDetail{form};
    BuildStage(form).run();
}

}  // namespace kestrel
