// Facts about the running process and its system.
#pragma once

#include <string>

namespace kestrel::platform {

class Process {
  public:
    virtual ~Process() = default;
    virtual std::string programFileName() = 0;  // full path of the program file
    virtual std::string systemTempPath() = 0;   // as the system reports it, untrimmed
    // A line for whoever debugs the program (the debugger's output, standard error natively),
    // never for the host's log. From any thread.
    virtual void debugNote(const std::string&) {}
};

}  // namespace kestrel::platform
