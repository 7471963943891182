// The About box: product name, version and author from the program file's version resource.
// As the main window ("/c") closing it ends the program; owned by the progress window it is
// only hidden, and shown again by the next About press.
#pragma once

#include "ui/win32/window.h"

namespace kestrel::ui {

class AboutBox : public Window {
  public:
    // owner null: the box is the program's main window.
    explicit AboutBox(HWND owner);
    void show();

  private:
    LRESULT onMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void FormCreate();
    void BtnCancelClick();
    void paintIcon();

    HWND owner_;
    HWND buttonOk_ = nullptr;
    HICON icon_ = nullptr;
};

}  // namespace kestrel::ui
