// region-fixtures: writes the edge-case pictures as BMP files into a folder, for the Wine test.
#include <cstdio>
#include <string>

#include "base/error.h"
#include "bmp_file.h"
#include "edge_pictures.h"

int main(int argc, char** argv) {
    using namespace kestrel::region;
    if (argc != 2) {
        std::fprintf(stderr, "usage: region-fixtures OUTPUT-FOLDER\n");
        return 2;
    }
    try {
        for (const NamedPicture& p : EdgePictures()) {
            WriteFileBytes(std::string(argv[1]) + "/" + p.name + ".bmp", WriteBmp(p.picture));
        }
    } catch (const kestrel::KestrelError& e) {
        std::fprintf(stderr, "region-fixtures: %s\n", e.what());
        return 1;
    }
    return 0;
}
