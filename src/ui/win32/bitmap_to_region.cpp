/*
 * Converts a bitmap's outline to region data and turns such data back into scaled regions.
 * ReadPixels brings the bitmap into one top-down layout, and ScanToRegionData walks its rows and
 * joins every opaque run into a GDI region, whose bytes are returned. In the other direction both
 * Build functions go through Rebuild, which checks the input, drops the old region and creates the
 * new one. Failed allocations travel as std::bad_alloc inside the scan and leave
 * BitmapToRegionData as KestrelError.
 */
#include "ui/win32/bitmap_to_region.h"

#include <new>

#include "base/error.h"

namespace kestrel {
namespace {

constexpr int kMaxRunsPerRow = 100;

// The picture's pixels in the format the scan reads: top-down rows of 1 byte (palette index) or
// 3 bytes (blue, green, red) per pixel.
struct ScanPixels {
    LONG width = 0;
    LONG height = 0;
    int bytesPerPixel = 0;
    size_t stride = 0;
    std::vector<uint8_t> bits;

    const uint8_t* At(LONG x, LONG y) const {
        return bits.data() + stride * static_cast<size_t>(y) +
               static_cast<size_t>(x) * static_cast<size_t>(bytesPerPixel);
    }
    // With one byte per pixel this compares palette indices, not colours: two entries holding the
    // same colour still count as different.
    bool Same(const uint8_t* a, const uint8_t* b) const {
        return a[0] == b[0] && (bytesPerPixel == 1 || (a[1] == b[1] && a[2] == b[2]));
    }
};

[[noreturn]] void NoPicture() { throw KestrelError("ﾋﾞｯﾄﾏｯﾌﾟが正しくｾｯﾄされていません"); }

// 1, 4 and 8-bit DIB sections: the indices straight from the section's bits.
void ReadIndices(const DIBSECTION& ds, ScanPixels& out) {
    const int bpp = ds.dsBmih.biBitCount;
    // Rows of a DIB are padded to whole 32-bit units: 33 pixels at 1 bit give (33 + 31) / 32 * 4 =
    // 8 bytes.
    const size_t srcStride =
        (static_cast<size_t>(out.width) * static_cast<size_t>(bpp) + 31) / 32 * 4;
    const bool bottomUp = ds.dsBmih.biHeight > 0;
    const auto* src = static_cast<const uint8_t*>(ds.dsBm.bmBits);
    // GDI may still hold batched drawing for the section; it has to be finished before the bits
    // are read directly.
    GdiFlush();
    out.bytesPerPixel = 1;
    out.stride = static_cast<size_t>(out.width);
    out.bits.resize(out.stride * static_cast<size_t>(out.height));
    for (LONG y = 0; y < out.height; ++y) {
        // A positive biHeight means the bottom row is stored first, so output row 0 comes from
        // stored row height - 1.
        const uint8_t* row =
            src + srcStride * static_cast<size_t>(bottomUp ? out.height - 1 - y : y);
        uint8_t* to = out.bits.data() + out.stride * static_cast<size_t>(y);
        for (LONG x = 0; x < out.width; ++x) {
            const auto ux = static_cast<size_t>(x);
            switch (bpp) {
                case 1:
                    // The leftmost pixel is the highest bit: x = 10 reads byte 1 and shifts by 7 -
                    // 2 = 5.
                    to[ux] = (row[ux / 8] >> (7 - ux % 8)) & 1;
                    break;
                case 4:
                    // The even pixel is in the high half of the byte: 0xA7 gives index 10, then 7.
                    to[ux] = (row[ux / 2] >> (ux % 2 == 0 ? 4 : 0)) & 0x0F;
                    break;
                default:
                    to[ux] = row[ux];
                    break;
            }
        }
    }
}

// Every other format: 24 bits per pixel as GDI converts it.
void ReadColours(HBITMAP picture, ScanPixels& out) {
    out.bytesPerPixel = 3;
    // GetDIBits writes rows padded to 4 bytes, so the buffer must allow for it: 5 pixels take 15
    // bytes and a stride of 16.
    out.stride = (static_cast<size_t>(out.width) * 3 + 3) / 4 * 4;
    out.bits.resize(out.stride * static_cast<size_t>(out.height));
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = out.width;
    bi.bmiHeader.biHeight = -out.height;  // top-down
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 24;
    bi.bmiHeader.biCompression = BI_RGB;
    HDC dc = CreateCompatibleDC(nullptr);
    if (dc == nullptr) throw std::bad_alloc();
    const int rows = GetDIBits(dc, picture, 0, static_cast<UINT>(out.height), out.bits.data(), &bi,
                               DIB_RGB_COLORS);
    DeleteDC(dc);
    if (rows != out.height) NoPicture();
}

ScanPixels ReadPixels(HBITMAP picture) {
    if (picture == nullptr || GetObjectType(picture) != OBJ_BITMAP) NoPicture();
    DIBSECTION ds{};
    const int got = GetObjectW(picture, sizeof ds, &ds);
    if (got < static_cast<int>(sizeof(BITMAP))) NoPicture();
    ScanPixels pixels;
    pixels.width = ds.dsBm.bmWidth;
    pixels.height = ds.dsBm.bmHeight;
    if (pixels.width == 0 || pixels.height == 0) throw KestrelError("幅または高さが 0 です");
    // GetObjectW fills the whole DIBSECTION for a section and just the BITMAP part for a
    // device-dependent bitmap. The latter gets bpp 0 here and so goes through ReadColours.
    const bool section = got == static_cast<int>(sizeof(DIBSECTION)) && ds.dsBm.bmBits != nullptr;
    const int bpp = section ? ds.dsBmih.biBitCount : 0;
    if (bpp == 1 || bpp == 4 || bpp == 8) {
        ReadIndices(ds, pixels);
    } else {
        ReadColours(picture, pixels);
    }
    return pixels;
}

// Deletes a GDI region on every path out.
class RegionGuard {
  public:
    explicit RegionGuard(HRGN region) : region_(region) {}
    ~RegionGuard() {
        if (region_ != nullptr) DeleteObject(region_);
    }
    RegionGuard(const RegionGuard&) = delete;
    RegionGuard& operator=(const RegionGuard&) = delete;
    HRGN get() const { return region_; }

  private:
    HRGN region_;
};

void AddRun(HRGN region, LONG left, LONG top, LONG right) {
    // Right and bottom edges are exclusive: pixels 3 to 6 of row 2 become the rectangle (3, 2, 7,
    // 3). CombineRgn copies the shape into `region`, so the guard can delete the run afterwards.
    RegionGuard run(CreateRectRgn(left, top, right, top + 1));
    if (run.get() == nullptr || CombineRgn(region, region, run.get(), RGN_OR) == ERROR) {
        throw std::bad_alloc();
    }
}

std::vector<uint8_t> ScanToRegionData(const ScanPixels& p) {
    RegionGuard region(CreateRectRgn(0, 0, 0, 0));
    if (region.get() == nullptr) throw std::bad_alloc();
    // Points into the scanned pixels themselves, so `p` must outlive the scan; row height - 1 is
    // the bottom one because the rows are top-down.
    const uint8_t* transparent = p.At(0, p.height - 1);
    for (LONG y = 0; y < p.height; ++y) {
        int runs = 0;
        LONG x = 0;
        // Each pass skips transparent pixels, then measures one opaque run. In a row of 8 with
        // pixels 2, 3, 4 and 6 opaque, it adds 2 to 5 and then 6 to 7, right edges exclusive.
        while (x < p.width) {
            if (runs > kMaxRunsPerRow) throw KestrelError("ﾋﾞｯﾄﾏｯﾌﾟの形状が不適です");
            while (x < p.width && p.Same(p.At(x, y), transparent)) ++x;
            if (x >= p.width) break;
            const LONG start = x;
            while (x < p.width && !p.Same(p.At(x, y), transparent)) ++x;
            if (x > start) {
                AddRun(region.get(), start, y, x);
                ++runs;
            }
            ++x;  // the pixel ending the run is transparent, or past the row's end
        }
    }
    // The first call asks for the size in bytes, the second fills the buffer and must report the
    // same size.
    const DWORD size = GetRegionData(region.get(), 0, nullptr);
    std::vector<uint8_t> data(size);
    if (size == 0 ||
        GetRegionData(region.get(), size, reinterpret_cast<RGNDATA*>(data.data())) != size) {
        throw KestrelError("ﾘｰｼﾞｮﾝﾃﾞｰﾀが抽出できません");
    }
    return data;
}

// The stored data scaled from the picture's size to the control's; moved by (dx, dy).
HRGN RegionFromData(std::span<const uint8_t> data, const RegionPlacement& placement, FLOAT dx,
                    FLOAT dy) {
    XFORM xf{};
    xf.eM11 = 1;
    xf.eM22 = 1;
    if (!placement.autoSize) {
        // A picture 100 wide in a control 200 wide gives a factor of 2. The divisors are not zero
        // because Rebuild has turned away pictures smaller than 1 by 1.
        xf.eM11 = static_cast<FLOAT>(placement.control.right - placement.control.left) /
                  static_cast<FLOAT>(placement.picture.cx);
        xf.eM22 = static_cast<FLOAT>(placement.control.bottom - placement.control.top) /
                  static_cast<FLOAT>(placement.picture.cy);
    }
    // The offset is added after scaling and is not scaled itself: x = 10 with factor 2 and dx = 30
    // lands at 50.
    xf.eDx = dx;
    xf.eDy = dy;
    return ExtCreateRegion(&xf, static_cast<DWORD>(data.size()),
                           reinterpret_cast<const RGNDATA*>(data.data()));
}

void Rebuild(HRGN& region, const std::string& name, const char* pictureName, const char* failure,
             std::span<const uint8_t> data, const RegionPlacement& placement, bool moved) {
    // Both checks come before the old region is deleted, so bad input leaves the caller's region
    // as it was.
    if (data.empty()) throw KestrelError(name + " のﾘｰｼﾞｮﾝ情報がありません");
    if (placement.picture.cx < 1 || placement.picture.cy < 1) {
        throw KestrelError(name + ":" + pictureName + " のﾋﾞｯﾄﾏｯﾌﾟが正しくありません");
    }
    if (region != nullptr) {
        DeleteObject(region);
        // Cleared at once, so that when creation fails and the error is thrown, the caller holds
        // null and not a deleted handle.
        region = nullptr;
    }
    region =
        RegionFromData(data, placement, moved ? static_cast<FLOAT>(placement.control.left) : 0.0f,
                       moved ? static_cast<FLOAT>(placement.control.top) : 0.0f);
    if (region == nullptr) throw KestrelError(failure);
}

}  // namespace

std::vector<uint8_t> BitmapToRegionData(HBITMAP picture) {
    try {
        return ScanToRegionData(ReadPixels(picture));
    } catch (const std::bad_alloc&) {
        // Covers the pixel buffers as well as the GDI objects; a KestrelError from the scan passes
        // through unchanged.
        throw KestrelError("ﾒﾓﾘ獲得に失敗しました");
    }
}

void BuildWindowRegion(HRGN& region, const std::string& controlName, std::span<const uint8_t> data,
                       const RegionPlacement& placement) {
    Rebuild(region, controlName, "RgnBitmap", "ｳｨﾝﾄﾞｳﾘｰｼﾞｮﾝが作成できません", data, placement,
            true);
}

void BuildButtonRegion(HRGN& region, const std::string& buttonName, std::span<const uint8_t> data,
                       const RegionPlacement& placement) {
    Rebuild(region, buttonName, "Glyph1", "ﾘｰｼﾞｮﾝが作成できません", data, placement, false);
}

}  // namespace kestrel
