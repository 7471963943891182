/*
 * Drives one run from the window's first activation to its close: read the settings, run the four
 * stages in order on one shared run context, tidy up, close the view. FormCreate belongs before
 * FormActivate, since it installs the hook that logs exceptions. Stop and skip travel as flags in
 * the shared state, which RunPipeline clears at its start.
 */
#include "app/form_dll.h"

#include "app/application.h"
#include "base/diagnostic_log.h"
#include "base/sjis.h"
#include "download/download_listings.h"
#include "download/page_validators.h"
#include "download/purge_cache.h"
#include "merge/build_data_sets.h"
#include "parse/parse_listings.h"
#include "platform/services.h"
#include "run/host_config.h"
#include "run/host_files.h"

namespace kestrel {

const char* const kProductTitle = "ケストレルプラグイン";

// view_, state_ and log_ are taken from run_, so run_ must stay declared before them.
TFormDLL::TFormDLL(ProgressView& view)
    : run_(view),
      view_(run_.View()),
      state_(run_.State()),
      log_(run_.LogFile1()),
      stages_{PurgeCache, DownloadListings, ParseListings, BuildDataSets} {}

// The hook captures this form, and the application object outlives it.
TFormDLL::~TFormDLL() { Application::instance().setExceptionHook(nullptr); }

void TFormDLL::FormCreate() {
    Application::instance().setExceptionHook([this](const std::exception& e) { LogException(e); });
    state_.FetchedPages.clear();
    state_.FetchedBytes.clear();
}

void TFormDLL::FormActivate() {
    if (state_.Activated) return;
    // Set before any work, so an activation arriving during the run returns at once.
    state_.Activated = true;

    state_.DataDir = DetermineDataDir();
    log_.SetLogFileName(HostLogFileName());
    log_.SetActive(true);
    log_.Log(kProductTitle);
    ProxyChoice proxy = SelectProxy();
    state_.ProxyHost = proxy.host;
    state_.ProxyPort = proxy.port;
    // Data sets past the last section have no areas: a huge Count would only write empty files.
    const int count = ReadDataSetCount();
    // With a limit of 8, Count=500 gives 8 sets and a log line naming both numbers.
    const int limit = ReadDataSetSectionLimit();
    state_.DataSetCount = count > limit ? limit : count;
    if (count > limit) {
        log_.Log("データセット数を" + std::to_string(limit) +
                 "に制限(Count=" + std::to_string(count) + ")");
    }
    view_.repaint();

    try {
        RunPipeline();
    } catch (...) {
        view_.close();
        throw;
    }
    view_.close();
}

void TFormDLL::RunPipeline() {
    // The destructor switches the buttons off after EndOfRun, and also when a stage throws.
    struct ButtonsOff {
        TFormDLL& form;
        ~ButtonsOff() { form.DisableRunButtons(); }
    } buttonsOff{*this};

    state_.StopFlag = false;
    state_.SkipFlag = false;
    RunStage(0, "cache");

    view_.setStatus("番組表をダウンロード中");
    RunStage(1, "download");

    view_.setProgress(0);
    view_.setStatus("番組表を解析中");
    RunStage(2, "parse");

    view_.setProgress(50);
    view_.setStatus("番組表を作成中");
    RunStage(3, "build");

    view_.setProgress(100);
    view_.setStatus("終了処理中");
    EndOfRun();
}

void TFormDLL::RunStage(int index, const char* name) {
    const uint64_t start = platform::Clk().tickMs();
    stages_[index](run_);
    if (DiagnosticsOn()) {
        Diagnostic(std::string("stage ") + name + ": " +
                   std::to_string(platform::Clk().tickMs() - start) + " ms");
    }
}

void TFormDLL::EndOfRun() {
    state_.FetchedBytes.clear();  // the parse stage drops them too, unless it never ran
    // Only a stopped run goes on: its fetched pages are deleted together with their validators.
    if (!state_.StopFlag) return;
    for (const std::string& page : state_.FetchedPages) {
        platform::Fs().removeFile(page);
        RemovePageValidators(page);
    }
}

void TFormDLL::DisableRunButtons() {
    view_.setButtonEnabled(RunButton::Play, false);
    view_.setButtonEnabled(RunButton::Stop, false);
    view_.setButtonEnabled(RunButton::Skip, false);
    view_.setButtonEnabled(RunButton::Pause, false);
}

void TFormDLL::LogException(const std::exception& e) { log_.Log(ErrorMessage(e), true); }

}  // namespace kestrel
