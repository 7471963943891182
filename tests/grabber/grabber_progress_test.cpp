// The grabber's progress on standard error: English, one updating line on a terminal, a line per
// area and day otherwise, nothing when quiet.
#include "grabber/grabber_progress.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "base/area_table.h"

namespace kestrel {
namespace {

// The same events for every test.
void Report(GrabberProgress& p) {
    const int tokyo = AreaIndexOf("tokyo");
    const TDateTime day = EncodeDate(2005, 1, 5);
    p.setPhase(GrabberProgress::Phase::Download);
    p.setDetail("東京  01月05日(水)をダウンロード中...");  // the stage's day: not shown
    p.pageFetched(tokyo, day, 1);
    p.pageFetched(tokyo, day + 1, 2);
    p.pageFetched(tokyo, day, 3);  // late report
    p.setPhase(GrabberProgress::Phase::Parse);
    p.setDetail("神奈川解析中...");
    p.setDetail("");
    p.setDetail("解析中...");  // no area named
    p.note("9 programmes");
}

// What the progress prints for those events.
std::string Printed(bool terminal) {
    char* text = nullptr;
    size_t size = 0;
    std::FILE* out = ::open_memstream(&text, &size);
    {
        GrabberProgress p(out, terminal);
        Report(p);
    }
    std::fclose(out);
    std::string s(text, size);
    std::free(text);
    return s;
}

TEST(GrabberProgress, PrintsPlainLinesOnePerAreaAndDay) {
    EXPECT_EQ(Printed(false),
              "Tokyo 2005-01-05: 1 page\n"
              "Tokyo 2005-01-06: 2 pages\n"
              "Kanagawa: reading the pages\n"
              "reading the pages\n"
              "9 programmes\n");
}

TEST(GrabberProgress, RewritesOneLineOnATerminal) {
    EXPECT_EQ(Printed(true),
              "\r\x1b[KTokyo 2005-01-05: 1 page"
              "\r\x1b[KTokyo 2005-01-06: 2 pages"
              "\r\x1b[KTokyo 2005-01-05: 3 pages"
              "\r\x1b[KKanagawa: reading the pages"
              "\r\x1b[Kreading the pages\n"
              "9 programmes\n");
}

// Quiet has no stream: nothing may fall back to standard error or output, the end of the
// updating line at destruction included.
TEST(GrabberProgress, QuietPrintsNothing) {
    for (const bool terminal : {false, true}) {
        SCOPED_TRACE(terminal ? "terminal" : "plain");
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        {
            GrabberProgress p(nullptr, terminal);
            Report(p);
        }
        const std::string err = ::testing::internal::GetCapturedStderr();
        const std::string out = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(err, "");
        EXPECT_EQ(out, "");
    }
}

}  // namespace
}  // namespace kestrel
