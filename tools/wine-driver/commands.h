// The driver's commands. Each takes its arguments (after the command name) and returns the exit
// code: 0 success, 1 the condition was not met, 2 bad use.
#pragma once

#include <string>
#include <vector>

namespace driver {

using Args = std::vector<std::wstring>;

int HoldMutex(const Args& args);      // NAME SECONDS
int VersionInfo(const Args& args);    // FILE
int WaitWindow(const Args& args);     // TITLE TIMEOUT_MS
int CloseWindow(const Args& args);    // TITLE
int WindowText(const Args& args);     // TITLE
int Click(const Args& args);          // TITLE CONTROL_ID
int Key(const Args& args);            // TITLE KEY
int WindowRect(const Args& args);     // TITLE
int WindowRegion(const Args& args);   // TITLE
int ControlStates(const Args& args);  // TITLE
int ClickWait(const Args& args);      // TITLE CONTROL_ID
int ClickLabel(const Args& args);     // TITLE CONTROL_ID
int CountWindows(const Args& args);   // TITLE
int Drag(const Args& args);           // TITLE X Y DX DY

// A whole decimal number, or -1.
long long ParseCount(const std::wstring& text);

}  // namespace driver
