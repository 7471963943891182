// region-check: the region data real GDI gives, for comparing with the build's own.
//   region-check PICTURE.bmp OUT.bin [--ddb]
//       BitmapToRegionData of the picture as a DIB section of the file's own format (with
//       --ddb, loaded by LoadImage as a device-dependent bitmap), written to OUT.bin.
//   region-check --window DATA.bin OUT.bin PICW PICH LEFT TOP WIDTH HEIGHT [--autosize]
//   region-check --button DATA.bin OUT.bin PICW PICH WIDTH HEIGHT [--autosize]
//       The region built from stored data for a picture control or a button, as GetRegionData
//       gives it.
// Errors print the system's text (Shift_JIS) and exit with 1.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "base/error.h"
#include "ui/win32/bitmap_to_region.h"

namespace {

std::vector<uint8_t> ReadAll(const wchar_t* path) {
    std::vector<uint8_t> bytes;
    if (FILE* f = _wfopen(path, L"rb")) {
        uint8_t buffer[4096];
        size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
            bytes.insert(bytes.end(), buffer, buffer + n);
        }
        std::fclose(f);
    }
    return bytes;
}

bool WriteAll(const wchar_t* path, const std::vector<uint8_t>& bytes) {
    FILE* f = _wfopen(path, L"wb");
    if (f == nullptr) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

std::vector<uint8_t> RegionBytes(HRGN region) {
    const DWORD size = GetRegionData(region, 0, nullptr);
    std::vector<uint8_t> bytes(size);
    GetRegionData(region, size, reinterpret_cast<RGNDATA*>(bytes.data()));
    return bytes;
}

// The file's own pixels in a DIB section of its own format: LoadImage may change a format on the
// way (Wine's turns 5-6-5 into 5-5-5), and the comparison is about the region functions.
HBITMAP LoadDibSection(const wchar_t* path) {
    const std::vector<uint8_t> file = ReadAll(path);
    if (file.size() < 14 + sizeof(BITMAPINFOHEADER) || file[0] != 'B' || file[1] != 'M') {
        return nullptr;
    }
    BITMAPFILEHEADER fh;
    std::memcpy(&fh, file.data(), sizeof fh);
    const auto* info = reinterpret_cast<const BITMAPINFO*>(file.data() + sizeof fh);
    const BITMAPINFOHEADER& h = info->bmiHeader;
    const size_t stride = (static_cast<size_t>(h.biWidth) * h.biBitCount + 31) / 32 * 4;
    const size_t bytes = stride * static_cast<size_t>(h.biHeight < 0 ? -h.biHeight : h.biHeight);
    if (fh.bfOffBits > file.size() || file.size() - fh.bfOffBits < bytes) return nullptr;
    void* bits = nullptr;
    HBITMAP picture = CreateDIBSection(nullptr, info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (picture != nullptr) std::memcpy(bits, file.data() + fh.bfOffBits, bytes);
    return picture;
}

int Usage() {
    std::fprintf(stderr,
                 "usage: region-check PICTURE.bmp OUT.bin [--ddb]\n"
                 "       region-check --window DATA.bin OUT.bin PICW PICH LEFT TOP WIDTH HEIGHT "
                 "[--autosize]\n"
                 "       region-check --button DATA.bin OUT.bin PICW PICH WIDTH HEIGHT "
                 "[--autosize]\n");
    return 2;
}

int Run(int argc, wchar_t** argv) {
    std::vector<std::wstring> args(argv + 1, argv + argc);
    const bool window = !args.empty() && args[0] == L"--window";
    const bool button = !args.empty() && args[0] == L"--button";
    if (window || button) {
        const size_t numbers = window ? 6 : 4;
        bool autoSize = args.size() == 3 + numbers + 1 && args.back() == L"--autosize";
        if (args.size() != 3 + numbers + (autoSize ? 1 : 0)) return Usage();
        std::vector<LONG> n;
        for (size_t i = 0; i < numbers; ++i)
            n.push_back(std::wcstol(args[3 + i].c_str(), nullptr, 10));
        kestrel::RegionPlacement placement{};
        placement.picture = {n[0], n[1]};
        placement.control =
            window ? RECT{n[2], n[3], n[2] + n[4], n[3] + n[5]} : RECT{0, 0, n[2], n[3]};
        placement.autoSize = autoSize;
        const std::vector<uint8_t> data = ReadAll(args[1].c_str());
        HRGN region = nullptr;
        if (window) {
            kestrel::BuildWindowRegion(region, "Rgn1", data, placement);
        } else {
            kestrel::BuildButtonRegion(region, "RgnBtn1", data, placement);
        }
        const bool written = WriteAll(args[2].c_str(), RegionBytes(region));
        DeleteObject(region);
        return written ? 0 : 1;
    }
    const bool ddb = args.size() == 3 && args[2] == L"--ddb";
    if (args.size() != 2 && !ddb) return Usage();
    HBITMAP picture = ddb ? static_cast<HBITMAP>(LoadImageW(nullptr, args[0].c_str(), IMAGE_BITMAP,
                                                            0, 0, LR_LOADFROMFILE))
                          : LoadDibSection(args[0].c_str());
    if (picture == nullptr) {
        std::fprintf(stderr, "region-check: cannot load the picture\n");
        return 1;
    }
    std::vector<uint8_t> data;
    try {
        data = kestrel::BitmapToRegionData(picture);
    } catch (...) {
        DeleteObject(picture);
        throw;
    }
    DeleteObject(picture);
    return WriteAll(args[1].c_str(), data) ? 0 : 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    try {
        return Run(argc, argv);
    } catch (const kestrel::KestrelError& e) {
        std::fprintf(stderr, "region-check: %s\n", e.what());
        return 1;
    }
}
