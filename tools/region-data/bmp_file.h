// BMP files: reading the device-independent kinds pictures are kept in, and writing them.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/error.h"
#include "picture.h"

namespace kestrel::region {

// A file that is not a BMP of a kind ReadBmp knows.
class BmpFormatError : public KestrelError {
  public:
    using KestrelError::KestrelError;
};

// Uncompressed or bit-field BMPs of 1, 4, 8, 16, 24 or 32 bits per pixel, bottom-up or
// top-down, with a core, info, V4 or V5 header.
Picture ReadBmp(std::span<const uint8_t> file);
// A bottom-up BMP with an info header; 16 and 32 bits per pixel use bit fields unless the masks
// are the defaults. The same picture always gives the same bytes.
std::vector<uint8_t> WriteBmp(const Picture& picture);

std::vector<uint8_t> ReadFileBytes(const std::string& path);  // throws KestrelError
void WriteFileBytes(const std::string& path, std::span<const uint8_t> bytes);

}  // namespace kestrel::region
