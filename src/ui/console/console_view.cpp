/*
 * Prints changes of the run's display, one line each. A setter drops a value equal to the stored
 * one; otherwise it stores the value, prints it and, for status and detail, calls the hook. Texts
 * are kept and compared as Shift_JIS and converted on the way out.
 */
#include "ui/console/console_view.h"

#include "base/cp932.h"

namespace kestrel {

namespace {

// The window's captions; Home and About have none there.
const char* CaptionOf(RunButton button) {
    switch (button) {
        case RunButton::Play:
            return "再開";
        case RunButton::Pause:
            return "一時停止";
        case RunButton::Skip:
            return "スキップ";
        case RunButton::Stop:
            return "停止";
        case RunButton::Home:
            return "Home";
        case RunButton::About:
            return "About";
    }
    return "";
}

}  // namespace

std::string SjisToUtf8(const std::string& sjis) { return Cp932ToUtf8(sjis); }

void ConsoleView::print(const char* label, const std::string& sjis) {
    std::fprintf(out_, "%s: %s\n", label, SjisToUtf8(sjis).c_str());
    // Output to a pipe or file is block buffered, so without the flush the lines would come late.
    std::fflush(out_);
}

void ConsoleView::setStatus(const std::string& text) {
    if (text == status_) return;
    // Stored before the hook runs, so that status() already gives the new text there.
    status_ = text;
    print("status", text);
    if (onStatus) onStatus(SjisToUtf8(text));
}

void ConsoleView::setDetail(const std::string& text) {
    if (text == detail_) return;
    detail_ = text;
    print("detail", text);
    if (onDetail) onDetail(SjisToUtf8(text));
}

void ConsoleView::setProgress(int position) {
    // progress_ starts at 0, so a first call with 0 prints nothing.
    if (position == progress_) return;
    progress_ = position;
    std::fprintf(out_, "progress: %d\n", position);
    std::fflush(out_);
}

void ConsoleView::setButtonEnabled(RunButton button, bool enabled) {
    // A reference into the map, so the assignment below updates the stored state.
    bool& state = enabled_[button];
    if (state == enabled) return;
    state = enabled;
    print("button", std::string(CaptionOf(button)) + (enabled ? " on" : " off"));
}

bool ConsoleView::buttonEnabled(RunButton button) const { return enabled_.at(button); }

}  // namespace kestrel
