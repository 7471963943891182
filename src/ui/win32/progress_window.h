// The progress window: a borderless window in the shape of its background picture, showing what
// the run writes and owning the run (TFormDLL). The run starts from the first activation and
// ends by closing the window, which ends the program.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "app/form_dll.h"
#include "app/form_placement.h"
#include "run/progress_view.h"
#include "ui/win32/about_box.h"
#include "ui/win32/bit_button.h"
#include "ui/win32/control_ids.h"
#include "ui/win32/region_control.h"
#include "ui/win32/window.h"

namespace kestrel::ui {

class ProgressWindow : public Window, public ProgressView {
  public:
    ProgressWindow();
    // Where the last run left the window (309, 149 at the first run).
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
    void FormCreate();
    void loadRgn1();
    void createControls();
    void addButton(RunButton b, const std::string& caption, int x, int y, int width, int id,
                   int glyph);
    void onCommand(int id);
    bool onKey(WPARAM key);
    void paint();
    void drawItem(const DRAWITEMSTRUCT& item);
    void drawLabel(const DRAWITEMSTRUCT& item);
    void focusFirstButton();
    void runFirstActivation();
    void keepPlacement();
    void ButtonHomeClick();
    void ButtonAboutClick();
    HWND button(RunButton b) const;

    TFormDLL form_;
    TRgn rgn1_{"Rgn1"};
    TFormPlacement formPlacement1_{"FormDLL"};
    std::unique_ptr<AboutBox> about_;
    HWND title_ = nullptr, statusLabel_ = nullptr, detailLabel_ = nullptr, bar_ = nullptr;
    std::map<RunButton, HWND> buttons_;
    std::map<int, std::unique_ptr<GlyphImage>> glyphs_;  // by control id
    std::string status_;
    int progress_ = 0;
    bool activationPosted_ = false;
    bool running_ = false;  // inside the first activation: the window must stay
};

}  // namespace kestrel::ui
