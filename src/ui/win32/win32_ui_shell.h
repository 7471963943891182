// kestrel.exe's windows for the program entry.
#pragma once

#include "app/entry.h"

namespace kestrel::ui {

class Win32UiShell : public UiShell {
  public:
    // The windows carry their own captions; the title is kept for the application object only.
    void setApplicationTitle(const std::string& title) override { title_ = title; }
    void runAboutBox() override;
    void runProgressWindow() override;

  private:
    std::string title_;
};

// Handles messages until WM_QUIT (the main window posts it when it is destroyed).
void RunMessageLoop();

}  // namespace kestrel::ui
