// In-memory file system and a dispatcher that counts pumps, for the parse tests.
#pragma once

#include "platform/services.h"
#include "support/counting_dispatcher.h"
#include "support/fakes.h"

namespace kestrel::testing {

// Swaps both fakes in for the lifetime of a test. Every folder exists: the parse code never
// creates one.
struct FakePlatform {
    FakePlatform() { fs.everyFolderExists = true; }
    MemoryFileSystem fs;
    CountingDispatcher ui;
    platform::ScopedServices scope{{.fs = &fs, .dispatcher = &ui}};
};

}  // namespace kestrel::testing
