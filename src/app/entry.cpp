#include "app/entry.h"

#include <exception>

#include "app/application.h"
#include "app/form_dll.h"
#include "base/sjis.h"
#include "platform/single_instance.h"

namespace kestrel {

const char* const kInstanceMutexName = "Brisolet";

int KestrelMain(const std::vector<std::string>& args, UiShell& ui) {
    if (!platform::CheckSingleInstance(kInstanceMutexName)) return 0;
    Application::instance().setTitle(kProductTitle);
    ui.setApplicationTitle(kProductTitle);
    try {
        if (!args.empty() && LowerAscii(args[0]) == "/c") {
            ui.runAboutBox();
        } else {
            ui.runProgressWindow();
        }
    } catch (const std::exception& e) {
        Application::instance().handleException(e);
    }
    platform::ReleaseSingleInstance();
    return 0;
}

}  // namespace kestrel
