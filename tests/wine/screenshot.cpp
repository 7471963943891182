/*
 * Captures the display by shelling out twice, first to a PNG that stays on disk, then to a
 * temporary PPM whose plain bytes need no image library to parse; a failure at either step yields
 * an image of width 0.
 */
#include "screenshot.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "wine_session.h"

namespace kestrel::testing::wine {

namespace {

// A binary PPM (P6, maxval 255) as convert writes it.
Image ReadPpm(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int width = 0, height = 0, maxval = 0;
    in >> magic >> width >> height >> maxval;
    // Eats the single whitespace byte after maxval; left in, it would shift every colour channel
    // by one.
    in.get();
    Image image;
    if (magic != "P6" || maxval != 255 || width <= 0 || height <= 0) return image;
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    // A 2 x 2 picture needs 12 bytes; fewer give an empty image, extra ones are ignored.
    if (bytes.size() < static_cast<size_t>(width) * height * 3) return image;
    image.width = width;
    image.height = height;
    image.pixels.resize(static_cast<size_t>(width) * height);
    for (size_t i = 0; i < image.pixels.size(); ++i) {
        image.pixels[i] = {static_cast<uint8_t>(bytes[i * 3]),
                           static_cast<uint8_t>(bytes[i * 3 + 1]),
                           static_cast<uint8_t>(bytes[i * 3 + 2])};
    }
    return image;
}

}  // namespace

std::string ArtifactPath(const std::string& name) {
    // The result is ignored because the folder usually exists already; missing parent folders are
    // not created.
    mkdir(KESTREL_WINE_ARTIFACTS, 0755);
    return std::string(KESTREL_WINE_ARTIFACTS) + "/" + name;
}

Image Screenshot(const std::string& name) {
    const std::string png = ArtifactPath(name + ".png");
    const std::string ppm = ArtifactPath(name + ".ppm");
    const std::string command = "DISPLAY='" + Display() + "' import -window root '" + png +
                                "' && convert '" + png + "' '" + ppm + "'";
    if (std::system(command.c_str()) != 0) return {};
    Image image = ReadPpm(ppm);
    std::remove(ppm.c_str());
    return image;
}

}  // namespace kestrel::testing::wine
