/*
 * Puts the program's UI on a terminal, where a window title is ignored.
 */
#pragma once

#include "app/entry.h"

namespace kestrel {

class ConsoleShell : public UiShell {
  public:
    void setApplicationTitle(const std::string&) override {}
    void runAboutBox() override;
    void runProgressWindow() override;
};

}  // namespace kestrel
