// The state of one run, held by the progress window and used by every stage.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "base/datetime.h"

namespace kestrel {

constexpr int kWorkerCount = 6;

class THTTPGet;  // download/http_get.h

struct RunState {
    bool Activated = false;
    bool StopFlag = false;
    bool SkipFlag = false;
    bool PauseFlag = false;
    std::string DataDir;
    std::vector<std::string> FetchedPages;  // full cache paths, in completion order
    int DataSetCount = 0;
    std::string ProxyHost;
    std::string ProxyPort;
    std::array<std::shared_ptr<THTTPGet>, kWorkerCount> Workers;  // made by the download stage
    std::array<TDateTime, kWorkerCount> WorkerDates{};
    TDateTime WindowStart = 0;  // the download stage's window start, kept for the parse stage
    TDateTime WindowEnd = 0;
};

}  // namespace kestrel
