// The six 16 x 16 button glyphs of the progress window. Each has the background colour in its
// bottom-left pixel, the colour the buttons leave out when they draw it.
#pragma once

#include <cstdint>
#include <string>

#include "picture.h"

namespace kestrel::art {

enum class Glyph { Resume, Skip, Stop, Pause, Home, About };
constexpr Glyph kAllGlyphs[] = {Glyph::Resume, Glyph::Skip, Glyph::Stop,
                                Glyph::Pause,  Glyph::Home, Glyph::About};
constexpr int32_t kGlyphSize = 16;
constexpr uint32_t kGlyphBackground = 0xFF00FF;

// "resume", "skip", ... as the file names use them.
std::string GlyphName(Glyph glyph);
region::Picture DrawGlyph(Glyph glyph);

}  // namespace kestrel::art
