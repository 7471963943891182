// The About box: product name, version and author from the program file's version resource, and
// links to the author's home page and support board. As the main window ("/c") closing it ends
// the program; beside the progress window it is only hidden, and shown again by the next About
// press.
#pragma once

#include "ui/win32/control_ids.h"
#include "ui/win32/window.h"

namespace kestrel::ui {

class AboutBox : public Window {
  public:
    // owner null: the box is the program's main window.
    explicit AboutBox(HWND owner);
    ~AboutBox() override;
    // Shows the box, at the centre of its owner (or the screen) when it was hidden.
    void show();

  private:
    LRESULT onMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void FormCreate();
    void makeImageMain();
    void addHints();
    void Label3Click();
    void Label4Click();
    void BtnCancelClick();
    void paint();
    bool isLink(HWND control) const {
        return control && (control == label3_ || control == label4_);
    }

    HWND owner_;
    HWND buttonOk_ = nullptr, label3_ = nullptr, label4_ = nullptr, hints_ = nullptr;
    HBITMAP imageMain_ = nullptr;  // the program icon enlarged to 64 x 64
};

}  // namespace kestrel::ui
