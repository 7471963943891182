// Facts about the running process and its system.
#pragma once

#include <string>

namespace kestrel::platform {

class Process {
  public:
    virtual ~Process() = default;
    virtual std::string programFileName() = 0;  // full path of the program file
    virtual std::string systemTempPath() = 0;   // as the system reports it, untrimmed
    // Standard error goes to a terminal (that a line can be rewritten in place); a program
    // without a console has none.
    virtual bool standardErrorIsTerminal() { return false; }
};

}  // namespace kestrel::platform
