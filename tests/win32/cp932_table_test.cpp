// The portable code page 932 table against Windows' own conversion, for every single byte and
// every byte pair that starts with a lead byte.
#include <gtest/gtest.h>
#include <windows.h>

#include "base/cp932.h"
#include "base/sjis.h"

namespace kestrel {
namespace {

// What MultiByteToWideChar makes of the bytes: the first UTF-16 unit and the units in all.
std::wstring WindowsDecodes(const char* bytes, int length) {
    wchar_t wide[8];
    const int n = MultiByteToWideChar(932, 0, bytes, length, wide, 8);
    return std::wstring(wide, n > 0 ? n : 0);
}

TEST(Cp932Table, SingleBytesDecodeAsWindowsDecodesThem) {
    for (int b = 0; b < 256; ++b) {
        if (IsLeadByte(static_cast<unsigned char>(b))) continue;
        const char bytes[1] = {static_cast<char>(b)};
        const std::wstring windows = WindowsDecodes(bytes, 1);
        const Cp932Char ours = DecodeCp932(std::string_view(bytes, 1), 0);
        ASSERT_EQ(windows.size(), 1u) << b;
        EXPECT_EQ(static_cast<char32_t>(windows[0]), ours.code) << "byte " << b;
    }
}

TEST(Cp932Table, EveryPairAfterALeadByteDecodesAsWindowsDecodesIt) {
    int differences = 0;
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
        if (!IsLeadByte(static_cast<unsigned char>(lead))) continue;
        for (int trail = 0; trail < 256; ++trail) {
            const char bytes[2] = {static_cast<char>(lead), static_cast<char>(trail)};
            const std::wstring windows = WindowsDecodes(bytes, 2);
            const Cp932Char ours = DecodeCp932(std::string_view(bytes, 2), 0);
            // One character of both bytes, or (were Windows to do so) the lead byte alone.
            const bool same = ours.length == 2 ? windows.size() == 1 && windows[0] == ours.code
                                               : !windows.empty() && windows[0] == ours.code;
            if (!same && ++differences <= 20) {
                ADD_FAILURE() << std::hex << "pair " << lead << " " << trail << ": Windows U+"
                              << (windows.empty() ? 0 : int(windows[0])) << " (" << windows.size()
                              << " units), ours U+" << int(ours.code);
            }
        }
    }
    EXPECT_EQ(differences, 0);
}

}  // namespace
}  // namespace kestrel
