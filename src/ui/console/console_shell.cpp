#include "ui/console/console_shell.h"

#include <cstdio>

#include "app/form_dll.h"
#include "platform/services.h"
#include "platform/version_info.h"
#include "ui/console/console_view.h"

namespace kestrel {

void ConsoleShell::runAboutBox() {
    platform::TVersion v;
    platform::ReadVersionInfo(platform::Proc().programFileName(), v);
    std::printf("%s\n%s\n%s\n", SjisToUtf8(v.ProductName).c_str(),
                SjisToUtf8("バージョン " + v.FileVersion).c_str(),
                SjisToUtf8("作者 " + v.LegalCopyright).c_str());
}

void ConsoleShell::runProgressWindow() {
    ConsoleView view;
    TFormDLL form(view);
    form.FormCreate();
    try {
        form.FormActivate();
    } catch (...) {
        form.FormClose();
        throw;
    }
    form.FormClose();
}

}  // namespace kestrel
