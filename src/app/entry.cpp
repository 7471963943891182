/*
 * Runs one window of the front end under a single-instance guard: take the instance, set the
 * titles, show the about box for /c or else the progress window, then release the instance.
 */
#include "app/entry.h"

#include <exception>

#include "app/application.h"
#include "app/form_dll.h"
#include "base/sjis.h"
#include "platform/single_instance.h"
#include "run/host_files.h"
#include "run/log_file.h"

namespace kestrel {

const char* const kInstanceMutexName = "Brisolet";

namespace {

// A run that cannot start for a reason of this machine says so in the host's log.
void LogStartFailure(const std::string& text) {
    TLogFile log;
    log.SetLogFileName(HostLogFileName());
    log.SetActive(true);
    log.Log(text, true);
    log.SetActive(false);
}

}  // namespace

int KestrelMain(const std::vector<std::string>& args, UiShell& ui) {
    if (!platform::CheckSingleInstance(kInstanceMutexName)) {
        // An empty failure text ends the start silently; otherwise the text goes to the host's log
        // first.
        const std::string failure = platform::SingleInstanceFailure();
        if (!failure.empty()) LogStartFailure(failure);
        return 0;
    }
    Application::instance().setTitle(kProductTitle);
    ui.setApplicationTitle(kProductTitle);
    try {
        if (!args.empty() && LowerAscii(args[0]) == "/c") {
            ui.runAboutBox();
        } else {
            ui.runProgressWindow();
        }
    } catch (const std::exception& e) {
        // Stopped here so that the release below still runs.
        Application::instance().handleException(e);
    }
    platform::ReleaseSingleInstance();
    return 0;
}

}  // namespace kestrel
