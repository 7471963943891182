// window-art: draws the progress window's background picture and button glyphs as BMP files.
//   window-art OUTPUT-FOLDER
// The output depends on nothing but this program, so the committed files can be checked
// against it.
#include <cstdio>
#include <string>

#include "base/error.h"
#include "bmp_file.h"
#include "button_glyphs.h"
#include "progress_background.h"

int main(int argc, char** argv) {
    using namespace kestrel;
    if (argc != 2) {
        std::fprintf(stderr, "usage: window-art OUTPUT-FOLDER\n");
        return 2;
    }
    const std::string folder = std::string(argv[1]) + "/";
    try {
        region::WriteFileBytes(folder + "progress_background.bmp",
                               region::WriteBmp(art::DrawProgressBackground()));
        for (art::Glyph glyph : art::kAllGlyphs) {
            region::WriteFileBytes(folder + "glyph_" + art::GlyphName(glyph) + ".bmp",
                                   region::WriteBmp(art::DrawGlyph(glyph)));
        }
    } catch (const KestrelError& e) {
        std::fprintf(stderr, "window-art: %s\n", e.what());
        return 1;
    }
    return 0;
}
