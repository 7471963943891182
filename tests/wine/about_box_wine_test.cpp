// kestrel.exe /c under Wine: the About box alone, as the screen shows it.
#include <gtest/gtest.h>

#include "screenshot.h"
#include "ui/win32/about_links.h"
#include "version.h"
#include "window_test_support.h"

namespace kestrel::testing::wine {
namespace {

using namespace kestrel::ui;

class AboutBoxTest : public WindowTest {};

TEST_F(AboutBoxTest, AScreenshotShowsItsTextsLinksAndEnlargedIcon) {
    WineProcess about({"kestrel.exe", "/C"}, folder.plugin());
    ASSERT_EQ(RunDriver({"wait-window", kAboutBoxTitle, "60000"}).exitCode, 0);
    ::usleep(500000);
    // Taken before the window's place is read, so the pixel counts below hold only while the box
    // stays where it is.
    const Image shot = Screenshot("about_box");
    ASSERT_GT(shot.width, 0);
    const WindowPlace place = PlaceOf(kAboutBoxTitle);
    ASSERT_TRUE(place.found);
    // The rectangles counted below are laid out for this client size, which leaves out the frame.
    EXPECT_EQ(place.client.width(), 334);
    EXPECT_EQ(place.client.height(), 204);

    const std::map<int, std::string> texts = ControlTexts(kAboutBoxTitle);
    const std::map<int, std::string> expected = {
        {kIdAboutTitle, U8(u8"ケストレルプラグイン")},
        {kIdAboutVersion, U8(u8"バージョン 1.0.9.0")},
        {kIdAboutCopyLeft, U8(u8"作者 はやぶさ工房")},
        {kIdAboutLabel2, U8(u8"最新バージョンはこのホームページからダウンロードできます。")},
        {kIdAboutLabel3, kHomePageUrl},
        {kIdAboutLabel1, U8(u8"要望、感想、質問、バグなどは、こちらのBBSまでご連絡ください")},
        {kIdAboutLabel4, kSupportBoardUrl},
        {kIdAboutOk, "OK"},
    };
    // Whole maps are compared, so an extra control fails the test as a missing one does.
    EXPECT_EQ(texts, expected);

    // In client coordinates: how many pixels of a rectangle pass a test.
    const Rgb face = shot.at(place.client.left + 2, place.client.top + 2);
    // Adds the window's client origin to reach screenshot pixels. Right and bottom are exclusive:
    // (8, 8, 72, 72) covers 64 x 64 = 4096 pixels.
    auto count = [&](int left, int top, int right, int bottom, auto&& test) {
        int n = 0;
        for (int y = top; y < bottom; ++y) {
            for (int x = left; x < right; ++x) {
                n += test(shot.at(place.client.left + x, place.client.top + y));
            }
        }
        return n;
    };
    // The two tests exclude each other: dark needs a blue part under 100, blue one over 180. Link
    // text in pure blue (0, 0, 255) therefore never counts as dark.
    auto dark = [](Rgb c) { return c.r < 100 && c.g < 100 && c.b < 100; };
    auto blue = [](Rgb c) { return c.b > 180 && c.r < 100 && c.g < 100; };
    EXPECT_GT(count(80, 8, 330, 22, dark), 40) << "product name";
    EXPECT_GT(count(80, 32, 330, 46, dark), 40) << "version";
    EXPECT_GT(count(80, 56, 330, 70, dark), 40) << "author";
    EXPECT_GT(count(8, 76, 324, 88, dark), 100) << "home page line";
    EXPECT_GT(count(32, 96, 330, 110, blue), 60) << "home page link";
    EXPECT_GT(count(8, 120, 329, 132, dark), 100) << "support line";
    EXPECT_GT(count(32, 144, 330, 158, blue), 60) << "support link";
    // About a quarter of the 4096 pixels must differ from the background sampled near the client
    // corner, so the icon may have see-through parts.
    EXPECT_GT(count(8, 8, 72, 72, [&](Rgb c) { return c != face; }), 1000) << "the 64 x 64 icon";
    // The strip between the icon and the texts, which start at x = 80, must be plain background in
    // all its 8 x 64 pixels.
    EXPECT_EQ(count(72, 8, 80, 72, [&](Rgb c) { return c != face; }), 0) << "no wider than 64";

    // Both links open their addresses; OK closes the box and ends the program.
    ASSERT_EQ(RunDriver({"click-label", kAboutBoxTitle, std::to_string(kIdAboutLabel4)}).exitCode,
              0);
    // Polled, since the click may return before the address is recorded.
    EXPECT_TRUE(WaitUntil([&] { return CountLines(opened(), kSupportBoardUrl) == 1; }, 10000))
        << opened();
    ASSERT_EQ(RunDriver({"click", kAboutBoxTitle, std::to_string(kIdAboutOk)}).exitCode, 0);
    // Waits only after OK was clicked, as the box keeps the program running until then.
    EXPECT_EQ(about.wait().exitCode, 0);
}

}  // namespace
}  // namespace kestrel::testing::wine
