// Resource ids of the progress window's background picture, its stored shape and the button
// glyphs (resources/window_art.rc).
#pragma once

#define IDB_PROGRESS_BACKGROUND 200
#define IDR_WINDOW_REGION 201
#define IDB_GLYPH_RESUME 210
#define IDB_GLYPH_SKIP 211
#define IDB_GLYPH_STOP 212
#define IDB_GLYPH_PAUSE 213
#define IDB_GLYPH_HOME 214
#define IDB_GLYPH_ABOUT 215
