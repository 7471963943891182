/*
 * Checks the BMP reader against the writer by sending drawn pictures through both, then edits
 * written files byte by byte to get variants the writer was not asked for. The edits use fixed
 * header offsets, counted from the start of the file.
 */
#include "bmp_file.h"

#include <gtest/gtest.h>

#include "drawn_picture.h"

namespace kestrel::region {
namespace {

using testing::Drawn;

void ExpectSamePicture(const Picture& a, const Picture& b) {
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.height, b.height);
    EXPECT_EQ(a.bitsPerPixel, b.bitsPerPixel);
    EXPECT_EQ(a.palette, b.palette);
    EXPECT_EQ(a.redMask, b.redMask);
    EXPECT_EQ(a.greenMask, b.greenMask);
    EXPECT_EQ(a.blueMask, b.blueMask);
    // Compares whole rows, padding bytes included.
    EXPECT_EQ(a.bits, b.bits);
}

TEST(Bmp, WrittenPicturesReadBackUnchanged) {
    for (uint16_t bpp : {1, 4, 8, 16, 24, 32}) {
        SCOPED_TRACE(bpp);
        Picture p =
            Drawn({"..#..", "#...#", ".###."}, bpp, {{'.', 1}, {'#', bpp <= 8 ? 0u : 0x654321u}});
        // A non-zero entry, so that a palette lost on the way would show.
        if (bpp <= 8) p.palette[1] = 0x102030;
        ExpectSamePicture(ReadBmp(WriteBmp(p)), p);
    }
    Picture masked = Drawn({".#"}, 16, {{'.', 0}, {'#', 0xF800}});
    // Pixels are stored as raw values, so changing the masks after drawing leaves the bytes alone.
    masked.redMask = 0xF800;  // 5-6-5 needs bit fields
    masked.greenMask = 0x07E0;
    masked.blueMask = 0x001F;
    ExpectSamePicture(ReadBmp(WriteBmp(masked)), masked);
}

TEST(Bmp, ReadsTopDownRowsAndBottomUpRowsAlike) {
    const Picture p = Drawn({"#.", ".."}, 24, {{'.', 0xC0C0C0}, {'#', 0}});
    std::vector<uint8_t> file = WriteBmp(p);
    // Flip to top-down: negative height, rows in reading order.
    std::vector<uint8_t> topDown = file;
    const int32_t minusTwo = -2;
    // The height field starts at byte 22; -2 is written as FE FF FF FF.
    for (int i = 0; i < 4; ++i) topDown[22 + i] = static_cast<uint8_t>(minusTwo >> (8 * i));
    // Takes only the low byte of the pixel data offset, so this works while the offset is below
    // 256.
    const size_t offBits = file[10];
    const size_t stride = p.Stride();
    // The bottom-up file holds row 1 first, so both rows are written again in swapped places.
    std::copy(p.Row(0), p.Row(0) + stride, topDown.begin() + offBits);
    std::copy(p.Row(1), p.Row(1) + stride, topDown.begin() + offBits + stride);
    ExpectSamePicture(ReadBmp(topDown), p);
    ExpectSamePicture(ReadBmp(file), p);
}

TEST(Bmp, RefusesFilesItCannotRead) {
    const std::vector<uint8_t> good = WriteBmp(Drawn({"..", ".."}, 24, {{'.', 0}}));
    std::vector<uint8_t> notBmp = good;
    notBmp[0] = 'X';
    // One byte short, so the last row is incomplete.
    std::vector<uint8_t> cut(good.begin(), good.end() - 1);
    std::vector<uint8_t> rle = good;
    rle[30] = 1;  // BI_RLE8
    std::vector<uint8_t> twoBits = good;
    // The bit count is at byte 28; 2 is not among the depths a Picture holds.
    twoBits[28] = 2;
    for (const auto& file : {notBmp, cut, rle, twoBits, std::vector<uint8_t>{}}) {
        EXPECT_THROW(ReadBmp(file), BmpFormatError);
    }
}

}  // namespace
}  // namespace kestrel::region
