#include "platform/temp_folder.h"

#include <gtest/gtest.h>

#include "support/fakes.h"

namespace kestrel {
namespace {

TEST(TempFolder, TrimsBlanksAndControlBytes) {
    testing::FixedProcess proc;
    proc.temp = " \tC:\\Users\\番組表\\Temp\\\r\n";
    platform::ScopedServices scope{{.process = &proc}};
    EXPECT_EQ(platform::GetTempFolder(), "C:\\Users\\番組表\\Temp\\");
}

}  // namespace
}  // namespace kestrel
