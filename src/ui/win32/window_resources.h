// The program file's own pictures and data (resources/window_art.rc).
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

namespace kestrel::ui {

// A BITMAP resource as a DIB section, pixels as stored; nullptr when missing.
HBITMAP LoadPicture(int id);
// The bytes of an RCDATA resource; empty when missing.
std::vector<uint8_t> LoadRcData(int id);

}  // namespace kestrel::ui
