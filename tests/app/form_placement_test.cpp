/*
 * Checks that a window position saved in the registry comes back, and that Restore returns the
 * position it was given when the stored one cannot be used. Left and top are two integers under
 * one key, told apart by the form's name, and they count only as a pair.
 */
#include "app/form_placement.h"

#include <gtest/gtest.h>

#include "support/fakes.h"

namespace kestrel {
namespace {

class FormPlacementTest : public ::testing::Test {
  protected:
    testing::MapRegistry reg;
    platform::ScopedServices scope{{.registry = &reg}};
    TFormPlacement placement{"FormDLL"};
    const WindowPosition firstRun{309, 149};
};

TEST_F(FormPlacementTest, AWindowOpensWhereTheLastRunLeftIt) {
    EXPECT_EQ(placement.Restore(firstRun), firstRun);
    placement.Save({-120, 40});  // left of the main screen
    EXPECT_EQ(reg.integers["software\\Korvane\\Orlimo2"]["FormDLL_Left"], -120);
    EXPECT_EQ(reg.integers["software\\Korvane\\Orlimo2"]["FormDLL_Top"], 40);
    EXPECT_EQ(placement.Restore(firstRun), (WindowPosition{-120, 40}));
    // Another window's values are its own.
    EXPECT_EQ(TFormPlacement("AboutForm").Restore(firstRun), firstRun);
}

TEST_F(FormPlacementTest, AnIncompleteOrForeignValueGivesTheFirstRunPosition) {
    struct Case {
        const char* name;
        void (*set)(testing::MapRegistry&);
    };
    const Case cases[] = {
        {"left only",
         [](testing::MapRegistry& r) { r.integers[kPlacementKey]["FormDLL_Left"] = 5; }},
        {"text values",
         [](testing::MapRegistry& r) {
             r.strings[kPlacementKey]["FormDLL_Left"] = "5";
             r.strings[kPlacementKey]["FormDLL_Top"] = "6";
         }},
        {"out of range",
         [](testing::MapRegistry& r) {
             // 1099511627776 does not fit a 32-bit coordinate. The valid top of 6 is not used
             // alone: one bad half discards both.
             r.integers[kPlacementKey]["FormDLL_Left"] = 1LL << 40;
             r.integers[kPlacementKey]["FormDLL_Top"] = 6;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty registry for each case, so a value from the case before cannot complete this
        // one.
        testing::MapRegistry fresh;
        c.set(fresh);
        platform::ScopedServices with({.registry = &fresh});
        EXPECT_EQ(placement.Restore(firstRun), firstRun);
    }
}

}  // namespace
}  // namespace kestrel
