// The diagnostic log is off unless the environment names its file.
#include "base/diagnostic_log.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace kestrel {
namespace {

TEST(DiagnosticLog, OffWithoutTheEnvironmentVariable) {
    if (std::getenv("KESTREL_DIAGNOSTICS")) GTEST_SKIP() << "switched on for this run";
    EXPECT_FALSE(DiagnosticsOn());
    Diagnostic("nothing happens");  // and nothing raises
}

}  // namespace
}  // namespace kestrel
