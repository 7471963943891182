// The progress window: shows what the run writes and owns the run (TFormDLL). The run starts
// from the first activation and ends by closing the window, which ends the program.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "app/form_dll.h"
#include "app/progress_view.h"
#include "ui/win32/about_box.h"
#include "ui/win32/window.h"

namespace kestrel::ui {

// Control identifiers, also used by the test driver to find the controls.
enum ProgressControlId {
    kIdTitleLabel = 100,
    kIdStatusLabel,
    kIdDetailLabel,
    kIdProgressBar,
    kIdButtonPlay,
    kIdButtonSkip,
    kIdButtonStop,
    kIdButtonPause,
    kIdButtonHome,
    kIdButtonAbout,
};

class ProgressWindow : public Window, public ProgressView {
  public:
    ProgressWindow();
    void show();

    // ProgressView
    void setStatus(const std::string& text) override;
    std::string status() const override { return status_; }
    void setDetail(const std::string& text) override;
    void setProgress(int position) override;
    int progress() const override { return progress_; }
    void setButtonEnabled(RunButton button, bool enabled) override;
    bool buttonEnabled(RunButton button) const override;
    void repaint() override;
    void close() override;

  private:
    LRESULT onMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void createControls();
    void onCommand(int id);
    bool onKey(WPARAM key);
    void runFirstActivation();
    void ButtonHomeClick();
    void ButtonAboutClick();
    HWND button(RunButton b) const;

    TFormDLL form_;
    std::unique_ptr<AboutBox> about_;
    HWND title_ = nullptr, statusLabel_ = nullptr, detailLabel_ = nullptr, bar_ = nullptr;
    std::map<RunButton, HWND> buttons_;
    std::string status_;
    int progress_ = 0;
    bool activationPosted_ = false;
    bool running_ = false;  // inside the first activation: the window must stay
};

}  // namespace kestrel::ui
