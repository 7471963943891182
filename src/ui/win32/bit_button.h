// Push buttons with a glyph left of their caption, drawn by their parent (BS_OWNERDRAW), as a
// bitmap button looks: the glyph's bottom-left colour is transparent, and a disabled button
// shows its glyph and caption embossed.
#pragma once

#include <windows.h>

namespace kestrel::ui {

class GlyphImage {
  public:
    // Takes the picture over; nullptr gives an empty glyph.
    explicit GlyphImage(HBITMAP picture = nullptr);
    ~GlyphImage();
    GlyphImage(const GlyphImage&) = delete;
    GlyphImage& operator=(const GlyphImage&) = delete;

    SIZE Size() const { return size_; }
    bool Empty() const { return !image_; }
    // Enabled: the picture without its background; disabled: its shape embossed.
    void Draw(HDC dc, int x, int y, bool enabled) const;

  private:
    HBITMAP image_ = nullptr;  // the picture with its background black
    HBITMAP mask_ = nullptr;   // one bit: background white, the rest black
    SIZE size_{0, 0};
};

// WM_DRAWITEM of an owner-drawn push button: its face, the glyph (may be empty) and its text.
void DrawBitButton(const DRAWITEMSTRUCT& item, const GlyphImage& glyph);

}  // namespace kestrel::ui
