// The grabber's progress on standard error: one updating line on a terminal, a line per day
// otherwise, nothing when quiet.
#include "grabber/grabber_progress.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace kestrel {
namespace {

// The progress prints UTF-8; narrow literals are Shift_JIS.
std::string U8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

// What the progress prints for the same events.
std::string Printed(bool terminal) {
    char* text = nullptr;
    size_t size = 0;
    std::FILE* out = ::open_memstream(&text, &size);
    {
        GrabberProgress p(out, terminal);
        p.setPhase(GrabberProgress::Phase::Download);
        p.setDetail(
            "\x93\x8c\x8b\x9e  01\x8c\x8e"
            "05\x93\xfa");  // the stage's day: not shown
        p.pageFetched("\x93\x8c\x8b\x9e",
                      "01\x8c\x8e"
                      "05\x93\xfa",
                      1);  // 東京 01月05日
        p.pageFetched("\x93\x8c\x8b\x9e",
                      "01\x8c\x8e"
                      "06\x93\xfa",
                      2);
        p.pageFetched("\x93\x8c\x8b\x9e",
                      "01\x8c\x8e"
                      "05\x93\xfa",
                      3);  // late report
        p.setPhase(GrabberProgress::Phase::Parse);
        p.setDetail("\x93\x8c\x8b\x9e\x89\xf0\x90\xcd\x92\x86...");  // 東京解析中...
        p.setDetail("");
        p.note("9 programmes");
    }
    std::fclose(out);
    std::string s(text, size);
    std::free(text);
    return s;
}

TEST(GrabberProgress, PrintsPlainLinesOnePerDay) {
    EXPECT_EQ(Printed(false), U8(u8"東京 01月05日: 1 pages\n"
                                 u8"東京 01月06日: 2 pages\n"
                                 u8"東京解析中...\n"
                                 u8"9 programmes\n"));
}

TEST(GrabberProgress, RewritesOneLineOnATerminal) {
    EXPECT_EQ(Printed(true), U8(u8"\r\x1b[K東京 01月05日: 1 pages"
                                u8"\r\x1b[K東京 01月06日: 2 pages"
                                u8"\r\x1b[K東京 01月05日: 3 pages"
                                u8"\r\x1b[K東京解析中...\n"
                                u8"9 programmes\n"));
}

TEST(GrabberProgress, QuietPrintsNothing) {
    GrabberProgress p(nullptr, true);
    p.setPhase(GrabberProgress::Phase::Download);
    p.pageFetched("a", "b", 1);
    p.note("x");  // nothing to see, nothing to crash
}

}  // namespace
}  // namespace kestrel
