// Screenshots of the Wine session's display (ImageMagick's import), kept as test artifacts and
// read back as pixels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kestrel::testing::wine {

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

struct Image {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;  // rows top-down
    Rgb at(int x, int y) const { return pixels[static_cast<size_t>(y * width + x)]; }
};

// The whole display now, kept as <artifacts>/<name>.png; an empty image when it fails.
Image Screenshot(const std::string& name);
std::string ArtifactPath(const std::string& name);

}  // namespace kestrel::testing::wine
