/*
 * Turns a picture into encoded region data by scanning it row by row for runs of non-transparent
 * pixels. The pixel format is normalised before the scan, since the transparent value and the
 * pixels compared with it must be read in the same format. Running out of memory at any of these
 * steps is reported as a KestrelError.
 */
#include "bitmap_to_region_data.h"

#include <new>

#include "base/error.h"
#include "pixel_format.h"
#include "region_bands.h"
#include "region_data.h"

namespace kestrel::region {
namespace {

void ScanInto(const Picture& picture, BandedRegion& region) {
    const uint32_t transparent = PixelValue(picture, picture.Row(picture.height - 1), 0);
    for (int32_t y = 0; y < picture.height; ++y) {
        const uint8_t* row = picture.Row(y);
        int runs = 0;
        int32_t x = 0;
        while (x < picture.width) {
            // Tested only when pixels remain after a run, so a 101st run passes if at most one
            // pixel follows it.
            if (runs > kMaxRunsPerRow) throw KestrelError("ﾋﾞｯﾄﾏｯﾌﾟの形状が不適です");
            while (x < picture.width && PixelValue(picture, row, x) == transparent) ++x;
            if (x >= picture.width) break;
            const int32_t start = x;
            while (x < picture.width && PixelValue(picture, row, x) != transparent) ++x;
            if (x > start) {
                region.Union({start, y, x, y + 1});
                ++runs;
            }
            ++x;  // the pixel ending the run is transparent, or past the row's end
        }
    }
}

}  // namespace

std::vector<uint8_t> BitmapToRegionData(Picture* picture) {
    if (picture == nullptr || picture->Empty()) {
        throw KestrelError("ﾋﾞｯﾄﾏｯﾌﾟが正しくｾｯﾄされていません");
    }
    if (picture->width == 0 || picture->height == 0) throw KestrelError("幅または高さが 0 です");
    try {
        NormalisePixelFormat(*picture);
        BandedRegion region;
        ScanInto(*picture, region);
        return EncodeRegionData(region);
    } catch (const std::bad_alloc&) {
        throw KestrelError("ﾒﾓﾘ獲得に失敗しました");
    }
}

}  // namespace kestrel::region
