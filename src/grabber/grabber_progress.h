// The grabber's progress on standard error, in English: the area and day of the page that
// arrived last and the pages so far while downloading, the area being read after that; as one
// line that keeps being rewritten on a terminal, as plain lines otherwise (one per area and
// day); nothing with --quiet.
#pragma once

#include <cstddef>
#include <cstdio>
#include <set>
#include <string>

#include "base/datetime.h"
#include "run/progress_view.h"

namespace kestrel {

class GrabberProgress : public ProgressView {
  public:
    enum class Phase { Download, Parse, Other };

    // out null: quiet.
    GrabberProgress(std::FILE* out, bool terminal) : out_(out), terminal_(terminal) {}
    ~GrabberProgress() override { endLine(); }

    void setPhase(Phase phase) { phase_ = phase; }
    // A page of the area (its index) and day arrived; `pages` so far.
    void pageFetched(int area, TDateTime day, size_t pages);
    // A line of its own (a summary), after the updating line.
    void note(const std::string& utf8);

    void setStatus(const std::string& text) override { status_ = text; }
    std::string status() const override { return status_; }
    // The stages' own detail lines are Japanese: only the area the parse stage reads is told.
    void setDetail(const std::string& text) override;
    void setProgress(int position) override { progress_ = position; }
    int progress() const override { return progress_; }
    void setButtonEnabled(RunButton, bool) override {}
    bool buttonEnabled(RunButton) const override { return true; }
    void repaint() override {}
    void close() override {}

  private:
    void show(const std::string& utf8);
    void endLine();

    std::FILE* out_;
    const bool terminal_;
    Phase phase_ = Phase::Other;
    std::string status_;
    std::set<std::string> printed_;  // area and day lines so far
    int progress_ = 0;
    bool open_ = false;  // a terminal line not yet ended
};

}  // namespace kestrel
