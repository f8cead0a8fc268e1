// Text from the one bitmap font: the image "font" and its descriptor "font.fnt" in
// the data folder (see assets/font_descriptor.h), or, for a folder without the image,
// the font built into the program. It is loaded at GL start-up into its own texture
// slot (kFontSlot, 0), which nothing else takes, and stays loaded until shutdown.
#pragma once

struct Engine;

// Releases the previous font (texture and tables) and loads it again. A data folder
// font needs both files: without the image the built-in font is used, without the
// descriptor no text is drawn.
void loadFont(Engine& e);

// Draws text with its pen starting at (x, y, z), glyphs scaled by (sx, sy); glyph
// y grows downwards, so the caller's projection must map y downwards. The colour
// is added to the picture (blend GL_SRC_ALPHA, GL_ONE); the caller enables
// texturing and blending. Bytes without a glyph draw nothing and do not advance.
void drawText(Engine& e, float x, float y, float z, float sx, float sy, const char* text, float red,
              float green, float blue, float alpha);
