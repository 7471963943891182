#include "download/page_done.h"

#include "base/sjis.h"
#include "download/download_texts.h"
#include "download/fetch_plan.h"
#include "download/http_get.h"
#include "platform/services.h"
#include "run/run_context.h"

namespace kestrel {

void PageDone(RunContext& run, int workerIndex) {
    RunState& state = run.State();
    THTTPGet& worker = *state.Workers[workerIndex];
    const TDateTime day = state.WorkerDates[workerIndex];
    // The end of the page's own area: the area being walked now may be another one.
    TDateTime& windowEnd = state.WindowEnds[state.WorkerAreas[workerIndex]];

    // The worker parks itself once this returns. A page counts only when its transfer completed
    // below status 400: an aborted or broken transfer, or an error page, is no listing whatever
    // its size.
    const bool failed = state.StopFlag || state.SkipFlag || !worker.TransferOk ||
                        worker.ReceivedBytes < kMinPageBytes;
    if (failed) {
        if (!worker.PageFile.empty()) platform::Fs().removeFile(worker.PageFile);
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
