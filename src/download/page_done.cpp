#include "download/page_done.h"

#include "base/sjis.h"
#include "download/download_texts.h"
#include "download/download_workers.h"
#include "download/fetch_plan.h"
#include "download/http_get.h"
#include "download/page_validators.h"
#include "platform/services.h"
#include "run/run_context.h"

namespace kestrel {

namespace {

bool IsRefusal(int status) { return status == 403 || status == 429 || status == 503; }

// A site that refuses page after page is asked no further in this run: going on would only
// prolong a block. Any other outcome breaks the row.
void CountRefusal(RunContext& run, int status) {
    RunState& state = run.State();
    if (!IsRefusal(status)) {
        state.RefusalsInRow = 0;
        return;
    }
    ++state.RefusalsInRow;
    if (state.RefusalLimit > 0 && state.RefusalsInRow >= state.RefusalLimit && !state.SiteRefused) {
        state.SiteRefused = true;
        run.Log(SiteRefusedLine(status));
    }
}

}  // namespace

void PageDone(RunContext& run, int workerIndex) {
    RunState& state = run.State();
    THTTPGet& worker = *WorkersOf(state)[workerIndex];
    const TDateTime day = state.WorkerDates[workerIndex];
    // The end of the page's own area: the area being walked now may be another one.
    TDateTime& windowEnd = state.WindowEnds[state.WorkerAreas[workerIndex]];

    // The worker parks itself once this returns. A page counts only when its transfer completed
    // below status 400: an aborted or broken transfer, or an error page, is no listing whatever
    // its size.
    const bool failed = state.StopFlag || state.SkipFlag || !worker.TransferOk ||
                        worker.ReceivedBytes < kMinPageBytes;
    if (!state.StopFlag && !state.SkipFlag)
        CountRefusal(run, worker.TransferOk ? 0 : worker.LastStatus);
    if (failed) {
        if (!worker.PageFile.empty()) platform::Fs().removeFile(worker.PageFile);
        // What a 304 kept of it no longer describes a page.
        if (worker.ConditionalGet && !worker.PageFile.empty())
            RemovePageValidators(worker.PageFile);
        if (day < windowEnd) {
            const TDateTime windowStart = WindowStartOf(platform::Clk().now());
            run.Log(DownloadFailedLine(day, ExtractFileName(worker.PageFile)),
                    day < windowStart + 7);
        }
        windowEnd = day;
    } else {
        if (day > windowEnd) windowEnd = day;
        state.FetchedPages.push_back(worker.PageFile);
        if (worker.PageBytes.size() == worker.ReceivedBytes) {
            state.FetchedBytes.keep(worker.PageFile, std::move(worker.PageBytes));
        }
    }
    worker.PageBytes = std::string();  // a failed page's room goes too
    worker.PageFile.clear();
    worker.PageUrl.clear();
    worker.Idle = true;
}

}  // namespace kestrel
