// region-data: writes the region data of a BMP picture, as GetRegionData gives it for the
// picture's outline, so the window can be shaped from stored bytes.
//   region-data PICTURE.bmp OUT.bin    write the bytes
//   region-data --list PICTURE.bmp     print the rectangles
//   region-data --show DATA.bin        print the rectangles of stored region data
#include <cstdio>
#include <cstring>
#include <string>

#include "base/error.h"
#include "bitmap_to_region_data.h"
#include "bmp_file.h"
#include "region_data.h"

using namespace kestrel::region;

namespace {

bool List(const std::vector<uint8_t>& bytes) {
    RegionData data;
    if (!DecodeRegionData(bytes, data)) {
        std::fprintf(stderr, "region-data: not region data\n");
        return false;
    }
    std::printf("%zu rectangles, bounds (%d, %d) to (%d, %d), %zu bytes\n", data.rects.size(),
                data.bounds.left, data.bounds.top, data.bounds.right, data.bounds.bottom,
                bytes.size());
    for (const Rect& r : data.rects) {
        std::printf("  %d %d %d %d\n", r.left, r.top, r.right, r.bottom);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const bool list = argc == 3 && std::strcmp(argv[1], "--list") == 0;
    const bool show = argc == 3 && std::strcmp(argv[1], "--show") == 0;
    if (argc != 3) {
        std::fprintf(stderr,
                     "usage: region-data PICTURE.bmp OUT.bin | --list PICTURE.bmp | "
                     "--show DATA.bin\n");
        return 2;
    }
    try {
        if (show) return List(ReadFileBytes(argv[2])) ? 0 : 1;
        Picture picture = ReadBmp(ReadFileBytes(argv[list ? 2 : 1]));
        const std::vector<uint8_t> bytes = BitmapToRegionData(&picture);
        if (list) {
            if (!List(bytes)) return 1;
        } else {
            WriteFileBytes(argv[2], bytes);
        }
    } catch (const kestrel::KestrelError& e) {
        // The system's texts are Shift_JIS; they go out as they are.
        std::fprintf(stderr, "region-data: %s\n", e.what());
        return 1;
    }
    return 0;
}
