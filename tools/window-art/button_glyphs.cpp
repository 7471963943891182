/*
 * Turns small character drawings into 24-bit pictures and supplies the names that go into their
 * file names. DrawGlyph gets a constant drawing from ArtOf, starts with a canvas full of the
 * background colour, and sets one pixel for each character other than '.', using the inks of that
 * same drawing. Drawings are checked as they are drawn: a row of the wrong width or a letter
 * without an ink throws std::logic_error. A new glyph needs a drawing, a case in both switches and
 * an entry in kAllGlyphs.
 */
#include "button_glyphs.h"

#include <stdexcept>
#include <string_view>

#include "rgb_canvas.h"

namespace kestrel::art {
namespace {

// Pairs a letter of a drawing with its colour. Keys are case-sensitive, which lets 'G' be a dark
// rim and 'g' a light fill. A key of '.' would have no effect, because DrawGlyph skips that
// character before it looks at the inks.
struct Ink {
    char key;
    // 0xRRGGBB. Must differ from kGlyphBackground, or the buttons would leave the inked pixels out
    // too.
    uint32_t rgb;
};

// Letters have meaning only within their own drawing, so two drawings may give the same letter
// different colours.
struct Art {
    // Top row first. If a drawing lists fewer than kGlyphSize rows, the rest are empty views,
    // which DrawGlyph rejects by their width of 0.
    std::string_view rows[kGlyphSize];
    Ink inks[4];  // unused entries have key 0; '.' is the background
};

// A green triangle pointing right.
const Art kResume = {{
                         "................",
                         "................",
                         "....G...........",
                         "....GG..........",
                         "....GgGG........",
                         "....GgggG.......",
                         "....GggggGG.....",
                         "....GggggggG....",
                         "....GggggggG....",
                         "....GggggGG.....",
                         "....GgggG.......",
                         "....GgGG........",
                         "....GG..........",
                         "....G...........",
                         "................",
                         "................",
                     },
                     {{'G', 0x006000}, {'g', 0x20C020}}};

// Two triangles and a bar: on to the next.
const Art kSkip = {{
                       "................",
                       "................",
                       "................",
                       ".n....n.....nn..",
                       ".nn...nn....nn..",
                       ".nnn..nnn...nn..",
                       ".nnnn.nnnn..nn..",
                       ".nnnnnnnnnn.nn..",
                       ".nnnnnnnnnn.nn..",
                       ".nnnn.nnnn..nn..",
                       ".nnn..nnn...nn..",
                       ".nn...nn....nn..",
                       ".n....n.....nn..",
                       "................",
                       "................",
                       "................",
                   },
                   {{'n', 0x000080}}};

// A black square.
const Art kStop = {{
                       "................",
                       "................",
                       "................",
                       "...kkkkkkkkkk...",
                       "...kkkkkkkkkk...",
                       "...kkkkkkkkkk...",
                       "...kkkkkkkkkk...",
                       "...kkkkkkkkkk...",
                       "...kkkkkkkkkk...",
                       "...kkkkkkkkkk...",
                       "...kkkkkkkkkk...",
                       "...kkkkkkkkkk...",
                       "...kkkkkkkkkk...",
                       "................",
                       "................",
                       "................",
                   },
                   {{'k', 0x000000}}};

// Two red bars.
const Art kPause = {{
                        "................",
                        "................",
                        "................",
                        "...RRRR..RRRR...",
                        "...RrrR..RrrR...",
                        "...RrrR..RrrR...",
                        "...RrrR..RrrR...",
                        "...RrrR..RrrR...",
                        "...RrrR..RrrR...",
                        "...RrrR..RrrR...",
                        "...RrrR..RrrR...",
                        "...RrrR..RrrR...",
                        "...RRRR..RRRR...",
                        "................",
                        "................",
                        "................",
                    },
                    {{'R', 0x800000}, {'r', 0xE02020}}};

// A globe: blue sea, green land, a lighter meridian and equator.
const Art kHome = {{
                       "................",
                       ".....BBBBBB.....",
                       "...BBggbbwbbBB..",
                       "..BgggggbwbbbbB.",
                       "..Bgggggbwbggbb.",
                       ".BbgggggwbgggggB",
                       ".BbbgggbwbgggggB",
                       ".Bwwwwwwwwwwwww.",
                       ".BbbbgggwbggggbB",
                       ".BbbbbggwbbgggbB",
                       "..BbbbggwbbbggB.",
                       "..BbbbbbbwbbbbB.",
                       "...BBbbbbwbbBB..",
                       ".....BBBBBB.....",
                       "................",
                       "................",
                   },
                   {{'B', 0x003080}, {'b', 0x3070E0}, {'g', 0x30A030}, {'w', 0x90C0FF}}};

// A yellow question mark.
const Art kAbout = {{
                        "................",
                        "....oooooooo....",
                        "...oyyyyyyyyo...",
                        "..oyyyoooyyyyo..",
                        "..oyyo...oyyyo..",
                        "..oooo...oyyyo..",
                        ".........oyyyo..",
                        ".......ooyyyo...",
                        "......oyyyyo....",
                        "......oyyyo.....",
                        "......oyyyo.....",
                        "......ooooo.....",
                        "................",
                        "......ooooo.....",
                        "......oyyyo.....",
                        "......ooooo.....",
                    },
                    {{'o', 0x806000}, {'y', 0xFFE020}}};

// The reference is to a constant that lives as long as the program, so callers may keep it.
const Art& ArtOf(Glyph glyph) {
    switch (glyph) {
        case Glyph::Resume:
            return kResume;
        case Glyph::Skip:
            return kSkip;
        case Glyph::Stop:
            return kStop;
        case Glyph::Pause:
            return kPause;
        case Glyph::Home:
            return kHome;
        // About leaves the switch and shares the final return, which also covers a value outside
        // the enumeration. Having no default lets compilers warn when a new enumerator lacks a
        // case.
        case Glyph::About:
            break;
    }
    return kAbout;
}

}  // namespace

// main builds the output names from this, for example "glyph_resume.bmp", so changing a string
// here renames a file.
std::string GlyphName(Glyph glyph) {
    switch (glyph) {
        case Glyph::Resume:
            return "resume";
        case Glyph::Skip:
            return "skip";
        case Glyph::Stop:
            return "stop";
        case Glyph::Pause:
            return "pause";
        case Glyph::Home:
            return "home";
        case Glyph::About:
            break;
    }
    // The same fallback as in ArtOf, so name and drawing agree even for a value outside the
    // enumeration.
    return "about";
}

region::Picture DrawGlyph(Glyph glyph) {
    const Art& art = ArtOf(glyph);
    RgbCanvas canvas(kGlyphSize, kGlyphSize, kGlyphBackground);
    for (int32_t y = 0; y < kGlyphSize; ++y) {
        const std::string_view row = art.rows[y];
        // Checked before the row is indexed, because string_view's [] does no bounds check of its
        // own.
        if (row.size() != kGlyphSize) throw std::logic_error("glyph row of the wrong width");
        for (int32_t x = 0; x < kGlyphSize; ++x) {
            // The pixel keeps the fill from the constructor. In "....GgGG........" of kResume,
            // columns 0 to 3 stay 0xFF00FF, column 4 becomes 0x006000 and column 5 becomes
            // 0x20C020.
            if (row[static_cast<size_t>(x)] == '.') continue;
            bool inked = false;
            for (const Ink& ink : art.inks) {
                // Key 0 marks an unused entry and must not count as a match. The search runs
                // through all four entries, so if a key were listed twice the later colour would
                // win.
                if (ink.key != 0 && ink.key == row[static_cast<size_t>(x)]) {
                    canvas.Set(x, y, ink.rgb);
                    inked = true;
                }
            }
            // Without this, a mistyped letter would silently leave a background-coloured hole in
            // the glyph. The throw comes before main writes that glyph's file.
            if (!inked) throw std::logic_error("glyph pixel without an ink");
        }
    }
    // picture() refers into the local canvas; returning by value copies the picture out before the
    // canvas is destroyed.
    return canvas.picture();
}

}  // namespace kestrel::art
