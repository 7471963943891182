// Program entry, shared by kestrel.exe and the native console front end.
#pragma once

#include <string>
#include <vector>

namespace kestrel {

// The front end's windows: each call creates its main window and runs the message loop until
// that window closes.
class UiShell {
  public:
    virtual ~UiShell() = default;
    virtual void setApplicationTitle(const std::string& title) = 0;
    virtual void runAboutBox() = 0;
    virtual void runProgressWindow() = 0;
};

extern const char* const kInstanceMutexName;  // "Brisolet"

// args are the command-line arguments after the program name. Always returns 0.
int KestrelMain(const std::vector<std::string>& args, UiShell& ui);

}  // namespace kestrel
