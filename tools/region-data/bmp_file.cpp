/*
 * Converts between BMP bytes and Picture, whose rows run from the top down whatever the order in
 * the file. ReadBmp settles the header fields first, then checks that the pixel data fits in the
 * file before it makes the picture, and fills in masks, palette and rows after that. WriteBmp lays
 * the parts out in the order its offsets were computed, so the two must be changed together.
 * Unreadable formats raise BmpFormatError, and file trouble raises its base, KestrelError.
 */
#include "bmp_file.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace kestrel::region {
namespace {

constexpr uint32_t kBiRgb = 0;
constexpr uint32_t kBiBitFields = 3;
constexpr uint32_t kFileHeaderSize = 14;
constexpr uint32_t kInfoHeaderSize = 40;

uint32_t U32(std::span<const uint8_t> b, size_t at) {
    if (at + 4 > b.size()) throw BmpFormatError("BMP file cut short");
    // Little-endian. The top byte is widened before the shift because a value of 0x80 or more
    // would otherwise reach the sign bit of int.
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

uint16_t U16(std::span<const uint8_t> b, size_t at) {
    if (at + 2 > b.size()) throw BmpFormatError("BMP file cut short");
    return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void Put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

bool DefaultMasks(const Picture& p) {
    // An empty picture is made just to learn which masks MakePicture gives this depth.
    const Picture d = MakePicture(0, 0, p.bitsPerPixel);
    return p.redMask == d.redMask && p.greenMask == d.greenMask && p.blueMask == d.blueMask;
}

}  // namespace

Picture ReadBmp(std::span<const uint8_t> file) {
    // 26 bytes is the file header plus the smallest info header, the 12-byte core one.
    if (file.size() < kFileHeaderSize + 12 || file[0] != 'B' || file[1] != 'M') {
        throw BmpFormatError("not a BMP file");
    }
    const uint32_t offBits = U32(file, 10);
    const uint32_t headerSize = U32(file, kFileHeaderSize);
    const size_t h = kFileHeaderSize;
    int32_t width = 0;
    int32_t height = 0;
    uint16_t bpp = 0;
    uint32_t compression = kBiRgb;
    uint32_t colorsUsed = 0;
    size_t paletteAt = h + headerSize;
    size_t paletteEntrySize = 4;
    // The core header has 16-bit unsigned sizes, so it cannot mark a top-down picture. It has no
    // compression or colour count either, which leaves both at 0, and its palette entries are
    // three bytes.
    if (headerSize == 12) {
        width = U16(file, h + 4);
        height = U16(file, h + 6);
        bpp = U16(file, h + 10);
        paletteEntrySize = 3;
    } else if (headerSize == 40 || headerSize == 108 || headerSize == 124) {
        width = static_cast<int32_t>(U32(file, h + 4));
        height = static_cast<int32_t>(U32(file, h + 8));
        bpp = U16(file, h + 14);
        compression = U32(file, h + 16);
        colorsUsed = U32(file, h + 32);
    } else {
        throw BmpFormatError("unknown BMP header size " + std::to_string(headerSize));
    }
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) {
        throw BmpFormatError("unsupported BMP bit count " + std::to_string(bpp));
    }
    const bool bitFields = compression == kBiBitFields && (bpp == 16 || bpp == 32);
    if (compression != kBiRgb && !bitFields) {
        throw BmpFormatError("unsupported BMP compression " + std::to_string(compression));
    }
    // A negative height marks rows stored from the top down; the sign is dropped once noted.
    const bool topDown = height < 0;
    if (topDown) height = -height;
    if (width < 0 || width > 0xFFFF || height > 0xFFFF) throw BmpFormatError("bad BMP size");

    // Rows are padded to four bytes: 10 pixels at 24 bits are 240 bits, which round up to 32
    // bytes.
    const size_t stride = (static_cast<size_t>(width) * bpp + 31) / 32 * 4;
    // The offset is compared first so that the unsigned subtraction cannot wrap.
    if (offBits > file.size() || file.size() - offBits < stride * static_cast<size_t>(height)) {
        throw BmpFormatError("BMP file cut short");
    }
    Picture p = MakePicture(width, height, bpp);
    if (bitFields) {
        // Masks follow an info header, or sit inside a V4 or V5 header.
        const size_t masksAt = h + kInfoHeaderSize;
        p.redMask = U32(file, masksAt);
        p.greenMask = U32(file, masksAt + 4);
        p.blueMask = U32(file, masksAt + 8);
        if (headerSize == kInfoHeaderSize) paletteAt += 12;
    }
    if (bpp <= 8) {
        // A count of 0 stands for the full palette, 16 entries at 4 bits.
        const uint32_t entries = colorsUsed != 0 ? colorsUsed : 1u << bpp;
        if (entries > 256u) throw BmpFormatError("bad BMP palette size");
        for (uint32_t i = 0; i < entries; ++i) {
            const size_t at = paletteAt + paletteEntrySize * i;
            if (at + 3 > file.size()) throw BmpFormatError("BMP file cut short");
            // The file holds blue, green, red, so the entry becomes 0xRRGGBB. A fourth byte, where
            // there is one, is ignored.
            p.palette.push_back(file[at] | file[at + 1] << 8 | file[at + 2] << 16);
        }
    }
    for (int32_t y = 0; y < height; ++y) {
        const int32_t fileRow = topDown ? y : height - 1 - y;
        const auto from = file.begin() + offBits + static_cast<std::ptrdiff_t>(stride) * fileRow;
        // Copies the padding as well, which relies on the picture using the same stride as the
        // file.
        std::copy(from, from + static_cast<std::ptrdiff_t>(stride), p.Row(y));
    }
    return p;
}

std::vector<uint8_t> WriteBmp(const Picture& p) {
    const bool bitFields = (p.bitsPerPixel == 16 || p.bitsPerPixel == 32) && !DefaultMasks(p);
    const uint32_t paletteBytes =
        p.bitsPerPixel <= 8 ? static_cast<uint32_t>(p.palette.size()) * 4 : 0;
    const uint32_t offBits =
        kFileHeaderSize + kInfoHeaderSize + (bitFields ? 12 : 0) + paletteBytes;
    // The sizes written below hold only if bits has exactly height rows of Stride() bytes.
    const auto imageBytes = static_cast<uint32_t>(p.bits.size());
    std::vector<uint8_t> out;
    out.reserve(offBits + imageBytes);
    out.push_back('B');
    out.push_back('M');
    Put32(out, offBits + imageBytes);
    Put32(out, 0);
    Put32(out, offBits);
    Put32(out, kInfoHeaderSize);
    Put32(out, static_cast<uint32_t>(p.width));
    Put32(out, static_cast<uint32_t>(p.height));
    Put16(out, 1);
    Put16(out, p.bitsPerPixel);
    Put32(out, bitFields ? kBiBitFields : kBiRgb);
    Put32(out, imageBytes);
    Put32(out, 0);  // no preferred resolution
    Put32(out, 0);
    // The real entry count is stored, so a shortened palette is read back at its own length.
    Put32(out, p.bitsPerPixel <= 8 ? static_cast<uint32_t>(p.palette.size()) : 0);
    Put32(out, 0);
    if (bitFields) {
        Put32(out, p.redMask);
        Put32(out, p.greenMask);
        Put32(out, p.blueMask);
    }
    if (p.bitsPerPixel <= 8) {
        for (uint32_t c : p.palette) Put32(out, c & 0xFFFFFF);
    }
    // The height was written as positive, which means the bottom row comes first.
    for (int32_t y = p.height - 1; y >= 0; --y) {
        out.insert(out.end(), p.Row(y), p.Row(y) + p.Stride());
    }
    return out;
}

std::vector<uint8_t> ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw KestrelError("cannot open " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFileBytes(const std::string& path, std::span<const uint8_t> bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // One check covers a failed open too, since the stream stays in its failed state through the
    // write.
    if (!out) throw KestrelError("cannot write " + path);
}

}  // namespace kestrel::region
