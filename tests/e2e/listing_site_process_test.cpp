// The listing site as the end-to-end tests start and stop it.
#include <gtest/gtest.h>

#include "download/stage_fixture.h"
#include "e2e/child_processes.h"
#include "site_server.h"

namespace kestrel::testing {
namespace {

// A stop that comes after the port is bound and before the server's accept loop runs ends it.
TEST(ListingSiteTest, AStopBeforeServingEndsTheServingAtOnce) {
    listing::ListingSite site(listing::SiteOptions{});
    ASSERT_GT(site.bind(0), 0);
    site.stop();
    EXPECT_TRUE(site.serve());
}

// A test that needs the site only briefly stops it as soon as it says it listens: the stop must
// not be lost however early it comes.
TEST(ListingSiteProcessTest, EndsWhenStoppedAsSoonAsItListens) {
    TempFolder tmp;
    for (int i = 0; i < 40; ++i) {
        ListingSiteProcess site;
        ASSERT_TRUE(site.start(tmp.path())) << i;
        site.stop();
        if (::testing::Test::HasFailure()) break;
    }
}

}  // namespace
}  // namespace kestrel::testing
