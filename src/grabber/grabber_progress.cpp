#include "grabber/grabber_progress.h"

#include "base/cp932.h"
#include "base/sjis.h"

namespace kestrel {

void GrabberProgress::setDetail(const std::string& text) {
    // The download stage's lines name the day it walks, which runs ahead of the pages.
    if (phase_ == Phase::Download) return;
    const std::string detail = Trim(text);
    if (!detail.empty()) show(detail);
}

void GrabberProgress::pageFetched(const std::string& area, const std::string& day, size_t pages) {
    const std::string where = area + " " + day;
    // Workers report out of order: a plain line for each day, at its first page.
    if (!printed_.insert(where).second && !terminal_) return;
    show(where + ": " + std::to_string(pages) + " pages");
}

void GrabberProgress::show(const std::string& sjis) {
    if (!out_) return;
    const std::string line = Cp932ToUtf8(sjis);
    if (terminal_) {
        std::fprintf(out_, "\r\x1b[K%s", line.c_str());
        open_ = true;
    } else {
        std::fprintf(out_, "%s\n", line.c_str());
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
