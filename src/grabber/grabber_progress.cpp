#include "grabber/grabber_progress.h"

#include <cstring>

#include "base/area_table.h"
#include "base/sjis.h"
#include "grabber/grabber_areas.h"

namespace kestrel {

namespace {

// The area whose display name begins the text, the longest such name; -1 when none does.
int AreaNamedAtStart(const std::string& sjis) {
    int found = -1;
    size_t length = 0;
    for (int a = 0; a < kAreaCount; ++a) {
        const size_t n = std::strlen(AreaNames[a]);
        if (n > length && sjis.compare(0, n, AreaNames[a]) == 0) {
            found = a;
            length = n;
        }
    }
    return found;
}

}  // namespace

void GrabberProgress::setDetail(const std::string& text) {
    // The download stage's lines name the day it walks, which runs ahead of the pages.
    const std::string detail = Trim(text);
    if (phase_ != Phase::Parse || detail.empty()) return;
    const int area = AreaNamedAtStart(detail);
    show(area < 0 ? std::string("reading the pages")
                  : std::string(AreaEnglishName(area)) + ": reading the pages");
}

void GrabberProgress::pageFetched(int area, TDateTime day, size_t pages) {
    const std::string where = std::string(AreaEnglishName(area)) + " " + FormatIsoDate(day);
    // Workers report out of order: a plain line for each day, at its first page.
    if (!printed_.insert(where).second && !terminal_) return;
    show(where + ": " + std::to_string(pages) + (pages == 1 ? " page" : " pages"));
}

void GrabberProgress::show(const std::string& utf8) {
    if (!out_) return;
    if (terminal_) {
        std::fprintf(out_, "\r\x1b[K%s", utf8.c_str());
        open_ = true;
    } else {
        std::fprintf(out_, "%s\n", utf8.c_str());
    }
    std::fflush(out_);
}

void GrabberProgress::endLine() {
    if (out_ && open_) {
        std::fputc('\n', out_);
        std::fflush(out_);
    }
    open_ = false;
}

void GrabberProgress::note(const std::string& utf8) {
    if (!out_) return;
    endLine();
    std::fprintf(out_, "%s\n", utf8.c_str());
    std::fflush(out_);
}

}  // namespace kestrel
