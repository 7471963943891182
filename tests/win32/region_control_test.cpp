// The shaped picture control and the glyphs of the bitmap buttons, on real GDI under Wine.
#include "ui/win32/region_control.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

#include "base/error.h"
#include "ui/win32/bit_button.h"
#include "ui/win32/bitmap_to_region.h"

namespace kestrel::ui {
namespace {

// Silver is the background the expected shapes and the drawn glyph leave out, and ink is the part
// they keep.
constexpr COLORREF kSilver = RGB(0xC0, 0xC0, 0xC0);
constexpr COLORREF kInk = RGB(0x20, 0x40, 0x80);

// A 24-bit picture of `width` x `height` in silver with an ink rectangle.
HBITMAP MakePicture(int width, int height, RECT ink) {
    // A positive height makes the stored rows bottom-up, but drawing through GDI still counts y
    // from the top. So `ink` is given in ordinary top-left coordinates, with right and bottom
    // exclusive.
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = width;
    bi.bmiHeader.biHeight = height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    HBITMAP picture = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, picture);
    RECT all{0, 0, width, height};
    HBRUSH silver = CreateSolidBrush(kSilver), ink2 = CreateSolidBrush(kInk);
    FillRect(dc, &all, silver);
    FillRect(dc, &ink, ink2);
    DeleteObject(silver);
    DeleteObject(ink2);
    // A bitmap can be selected into one device context at a time, so it must leave this one before
    // the caller selects it into another.
    SelectObject(dc, old);
    DeleteDC(dc);
    return picture;
}

RECT BoxOf(HRGN region) {
    RECT box{};
    GetRgnBox(region, &box);
    return box;
}

std::vector<uint8_t> DataOf(HRGN region) {
    // The first call, without a buffer, returns the size needed and the second fills it. Comparing
    // these bytes compares the rectangles themselves, where a bounding box would miss a hole or a
    // notch.
    const DWORD size = GetRegionData(region, 0, nullptr);
    std::vector<uint8_t> data(size);
    GetRegionData(region, size, reinterpret_cast<RGNDATA*>(data.data()));
    return data;
}

bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// A top-level window with a title bar and a border, as a form starts.
struct TestForm {
    HWND hwnd = nullptr;
    TestForm() {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        // The class starts with a brush, so that finding none after the shape is applied shows
        // that it was taken away.
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        wc.lpszClassName = L"KestrelTestForm";
        RegisterClassW(&wc);
        hwnd = CreateWindowExW(0, wc.lpszClassName, L"form", WS_OVERLAPPEDWINDOW, 50, 60, 200, 150,
                               nullptr, nullptr, wc.hInstance, nullptr);
    }
    ~TestForm() { DestroyWindow(hwnd); }
};

class RgnTest : public ::testing::Test {
  protected:
    // 20 x 10, ink at (2, 1) to (12, 7): one rectangle.
    void load(TRgn& rgn, int left, int top, int width, int height, bool autoSize) {
        // The shape data is computed from the picture before both are handed over, as a stored
        // form would supply them. Bounds follow AutoSize, so the AutoSize case can show that the
        // size passed here gives way to the picture's. The shape is expected to exist after
        // Loaded.
        HBITMAP picture = MakePicture(20, 10, {2, 1, 12, 7});
        std::vector<uint8_t> data = BitmapToRegionData(picture);
        rgn.SetAutoSize(autoSize);
        rgn.Load(picture, std::move(data));
        rgn.SetBounds(left, top, width, height);
        rgn.Loaded();
    }
};

TEST_F(RgnTest, TheStoredShapeIsMovedAndScaledToTheControl) {
    struct Case {
        const char* name;
        int left, top, width, height;
        bool autoSize;
        RECT box;
    };
    // Scaling comes before moving, so the position is not scaled. In the last case both factors
    // are 2 and left is 5: the ink's left edge becomes 2 * 2 + 5 = 9, its right 12 * 2 + 5 = 29,
    // its top 1 * 2 = 2 and its bottom 7 * 2 = 14.
    const Case cases[] = {
        {"at the origin", 0, 0, 20, 10, true, {2, 1, 12, 7}},
        {"moved", 10, 20, 99, 99, true, {12, 21, 22, 27}},  // AutoSize keeps 20 x 10
        {"twice as wide", 0, 0, 40, 10, false, {4, 1, 24, 7}},
        {"twice as wide, moved", 5, 0, 40, 20, false, {9, 2, 29, 14}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TRgn rgn("Rgn1");
        load(rgn, c.left, c.top, c.width, c.height, c.autoSize);
        ASSERT_NE(rgn.RegionHandle(), nullptr);
        EXPECT_TRUE(SameRect(BoxOf(rgn.RegionHandle()), c.box));
    }
}

TEST_F(RgnTest, BuildingTheShapeNeedsDataAndAPicture) {
    // Here the picture is valid and the data empty, so the error can come only from the data.
    TRgn noData("Rgn1");
    noData.Load(MakePicture(20, 10, {2, 1, 12, 7}), {});
    try {
        noData.BuildWindowRegion();
        ADD_FAILURE() << "no error";
    } catch (const KestrelError& e) {
        EXPECT_STREQ(e.what(), "Rgn1 のﾘｰｼﾞｮﾝ情報がありません");
    }
    // The reverse case: good shape data, but no picture to go with it.
    TRgn noPicture("Rgn1");
    HBITMAP picture = MakePicture(20, 10, {2, 1, 12, 7});
    noPicture.Load(nullptr, BitmapToRegionData(picture));
    DeleteObject(picture);
    try {
        noPicture.BuildWindowRegion();
        ADD_FAILURE() << "no error";
    } catch (const KestrelError& e) {
        EXPECT_STREQ(e.what(), "Rgn1:RgnBitmap のﾋﾞｯﾄﾏｯﾌﾟが正しくありません");
    }
    // The control still lacks its picture, yet the message is about the parent, so a null window
    // is reported ahead of the picture.
    try {
        noPicture.ApplyRegion(nullptr);
        ADD_FAILURE() << "no error";
    } catch (const KestrelError& e) {
        EXPECT_STREQ(e.what(), "Parentが設定されていません");
    }
}

TEST_F(RgnTest, ApplyingMakesTheFormBorderlessAndGivesItTheShape) {
    TestForm form;
    // Taken before the shape is applied, because the borderless window is expected to shrink to
    // the client size it had with its title bar and border.
    RECT client;
    GetClientRect(form.hwnd, &client);
    TRgn rgn("Rgn1");
    load(rgn, 0, 0, 20, 10, true);
    // The bytes are copied now because the control gives up its handle when the shape is applied.
    const std::vector<uint8_t> expected = DataOf(rgn.RegionHandle());
    rgn.ApplyRegion(form.hwnd);

    EXPECT_EQ(rgn.RegionHandle(), nullptr) << "the window owns it now";
    const LONG_PTR style = GetWindowLongPtrW(form.hwnd, GWL_STYLE);
    EXPECT_FALSE(style & WS_CAPTION);
    EXPECT_FALSE(style & WS_THICKFRAME);
    RECT window;
    GetWindowRect(form.hwnd, &window);
    // A client rectangle starts at (0, 0), so its right and bottom are the width and height.
    EXPECT_EQ(window.right - window.left, client.right);
    EXPECT_EQ(window.bottom - window.top, client.bottom);
    EXPECT_EQ(GetClassLongPtrW(form.hwnd, GCLP_HBRBACKGROUND), 0);
    // GetWindowRgn copies into a region that must already exist, hence the empty one. The copy
    // belongs to the test, which deletes it, while the window keeps its own.
    HRGN shape = CreateRectRgn(0, 0, 0, 0);
    ASSERT_NE(GetWindowRgn(form.hwnd, shape), ERROR);
    EXPECT_EQ(DataOf(shape), expected);
    DeleteObject(shape);
}

TEST_F(RgnTest, AssigningAPictureComputesItsShapeOrDropsIt) {
    TRgn rgn("Rgn1");
    rgn.SetAutoSize(true);
    HBITMAP picture = MakePicture(20, 10, {2, 1, 12, 7});
    rgn.SetRgnBitmap(picture);
    EXPECT_EQ(rgn.RegionData(), BitmapToRegionData(picture));
    EXPECT_NE(rgn.RgnBitmap(), picture) << "a copy";
    EXPECT_EQ(rgn.Bounds().right, 20);
    DeleteObject(picture);

    try {
        // Assigning null throws and also clears the picture and the data, so the checks after the
        // catch look for a control that kept nothing of the old shape.
        rgn.SetRgnBitmap(nullptr);
        ADD_FAILURE() << "no error";
    } catch (const KestrelError& e) {
        EXPECT_STREQ(e.what(), "ﾋﾞｯﾄﾏｯﾌﾟが正しくｾｯﾄされていません");
    }
    EXPECT_EQ(rgn.RgnBitmap(), nullptr);
    EXPECT_TRUE(rgn.RegionData().empty());
}

// Paints into a 40 x 20 white surface and reads a pixel back.
COLORREF PaintedAt(const TRgn& rgn, int x, int y) {
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    // Made to match the screen, not `dc`: a new memory context holds a one-pixel monochrome
    // bitmap, and a surface made to match it would have no colours.
    HBITMAP surface = CreateCompatibleBitmap(screen, 40, 20);
    HGDIOBJ old = SelectObject(dc, surface);
    RECT all{0, 0, 40, 20};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    rgn.Paint(dc);
    const COLORREF c = GetPixel(dc, x, y);
    SelectObject(dc, old);
    DeleteObject(surface);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return c;
}

TEST_F(RgnTest, PaintsThePictureStretchedOverTheControl) {
    TRgn rgn("Rgn1");
    load(rgn, 0, 0, 40, 20, false);
    // Both factors are 2 and the right and bottom edges are exclusive. The ink ends at 12 * 2 = 24
    // and 7 * 2 = 14, which makes (23, 13) its last pixel and (24, 14) already silver.
    EXPECT_EQ(PaintedAt(rgn, 4, 2), kInk);       // the picture's (2, 1), doubled
    EXPECT_EQ(PaintedAt(rgn, 3, 2), kSilver);    // its (1, 1)
    EXPECT_EQ(PaintedAt(rgn, 23, 13), kInk);     // its (11, 6)
    EXPECT_EQ(PaintedAt(rgn, 24, 14), kSilver);  // its (12, 7)
    // A control without a picture must paint nothing, so the white laid down first is still there.
    TRgn empty("Rgn2");
    EXPECT_EQ(PaintedAt(empty, 4, 2), RGB(255, 255, 255));
}

TEST(GlyphImage, LeavesItsBackgroundColourOutAndEmbossesWhenDisabled) {
    GlyphImage glyph(MakePicture(20, 10, {2, 1, 12, 7}));
    ASSERT_FALSE(glyph.Empty());
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP surface = CreateCompatibleBitmap(screen, 30, 20);
    HGDIOBJ old = SelectObject(dc, surface);
    const COLORREF under = RGB(10, 200, 30);
    HBRUSH brush = CreateSolidBrush(under);
    RECT all{0, 0, 30, 20};

    // Drawn at (5, 5), the ink's first pixel (2, 1) lands on (7, 6) and its last, (11, 6), on (16,
    // 11). The pixel (17, 12) lies just beyond that corner and shows what is underneath.
    FillRect(dc, &all, brush);
    glyph.Draw(dc, 5, 5, true);
    EXPECT_EQ(GetPixel(dc, 5, 5), under) << "background left out";
    EXPECT_EQ(GetPixel(dc, 7, 6), kInk);
    EXPECT_EQ(GetPixel(dc, 16, 11), kInk);
    EXPECT_EQ(GetPixel(dc, 17, 12), under);

    // The surface is filled again because drawing leaves the background pixels alone, and the
    // enabled glyph would show through.
    FillRect(dc, &all, brush);
    glyph.Draw(dc, 5, 5, false);
    EXPECT_EQ(GetPixel(dc, 5, 5), under);
    // The disabled glyph has its ink in the shadow colour and a highlight one pixel right and
    // down. The last ink pixel (16, 11) therefore lights (17, 12), which the enabled glyph left
    // untouched.
    EXPECT_EQ(GetPixel(dc, 7, 6), GetSysColor(COLOR_3DSHADOW));
    EXPECT_EQ(GetPixel(dc, 17, 12), GetSysColor(COLOR_3DHILIGHT)) << "the lit edge";

    DeleteObject(brush);
    SelectObject(dc, old);
    DeleteObject(surface);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
}

}  // namespace
}  // namespace kestrel::ui
