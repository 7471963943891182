// In-memory file system and a dispatcher that counts pumps, for the parse tests.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/services.h"
#include "support/fakes.h"

namespace kestrel::testing_parse {

// Every folder exists: the parse code never creates one.
class MemoryFileSystem : public testing::MemoryFileSystem {
  public:
    MemoryFileSystem() { everyFolderExists = true; }
};

class CountingDispatcher : public platform::Dispatcher {
  public:
    long long pumps = 0;
    void pump() override { ++pumps; }
    void waitUntil(uint64_t) override { ++pumps; }
    void invokeAndWait(const std::function<void()>& fn) override { fn(); }
};

// Swaps both fakes in for the lifetime of a test.
struct FakePlatform {
    MemoryFileSystem fs;
    CountingDispatcher ui;
    platform::ScopedServices scope{{.fs = &fs, .dispatcher = &ui}};
};

}  // namespace kestrel::testing_parse
