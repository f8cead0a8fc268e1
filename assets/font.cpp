#include "assets/font.h"

#include <GL/gl.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "core/engine.h"
#include "assets/font_descriptor.h"
#include "assets/texture_table.h"
#include "platform/platform.h"

// The font built into the program (generated from font.png and font.fnt at build time).
extern const uint8_t kBuiltinFontPicture[];
extern const size_t kBuiltinFontPictureSize;
extern const uint8_t kBuiltinFontDescriptor[];
extern const size_t kBuiltinFontDescriptorSize;

namespace {

constexpr size_t kMaxDescriptorBytes = 16u << 20;   // far above any real glyph table

void releaseFont(Engine& e) {
    deleteTexture(e, kFontSlot);
    e.fontTexture = kFontSlot;
    e.font.reset();
}

bool readDescriptor(const std::string& path, std::vector<uint8_t>& bytes) {
    FILE* f = platform::openDataFile(path, "rb");
    if (!f) return false;
    uint8_t chunk[65536];
    size_t n;
    while (bytes.size() < kMaxDescriptorBytes && (n = fread(chunk, 1, sizeof chunk, f)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + n);
    fclose(f);
    return true;
}

void adoptTables(Engine& e, const uint8_t* bytes, size_t size) {
    auto tables = std::make_unique<FontTables>();
    if (parseFontDescriptor(bytes, size, *tables)) e.font = adopt(std::move(tables));
}

// The data folder's own font: its picture decides, the descriptor gives the glyphs
// (without it no text is drawn).
bool loadFolderFont(Engine& e) {
    if (!loadTextureInto(e, kFontSlot, "font", GL_CLAMP_TO_EDGE)) return false;
    std::vector<uint8_t> bytes;
    if (readDescriptor(e.dataFolder + "font.fnt", bytes)) adoptTables(e, bytes.data(), bytes.size());
    return true;
}

void loadBuiltinFont(Engine& e) {
    if (!loadTextureFromMemory(e, kFontSlot, "font", kBuiltinFontPicture, kBuiltinFontPictureSize, GL_CLAMP_TO_EDGE))
        return;
    adoptTables(e, kBuiltinFontDescriptor, kBuiltinFontDescriptorSize);
}

}  // namespace

void loadFont(Engine& e) {
    bool wasRunning = e.running;
    e.running = false;
    releaseFont(e);
    // A data folder without a font of its own uses the one the program carries.
    if (!loadFolderFont(e)) loadBuiltinFont(e);
    e.running = wasRunning;
}

void drawText(Engine& e, float x, float y, float z, float sx, float sy, const char* text, float red,
              float green, float blue, float alpha) {
    if (!text || !e.font || e.font->glyphCount <= 0 || !e.font->glyphs) return;
    const FontTables& t = *e.font;
    if (e.fontTexture < 0 || e.fontTexture >= kTextureSlots) return;
    const TextureSlot& font = e.textures[e.fontTexture];
    if (!font.inUse || font.width <= 0 || font.height <= 0) return;

    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glBindTexture(GL_TEXTURE_2D, font.glName);
    glColor4f(red, green, blue, alpha);
    setBlendFunc(e.gl, GL_SRC_ALPHA, GL_ONE);
    glTranslatef(x, y, z);
    glScalef(sx, sy, 1.0f);

    // Texel rectangles are measured from the picture's top; the texture's rows run
    // bottom-up, so t counts from the bottom edge. s is divided by the width and t
    // by the height, which also keeps a non-square font image right. Vertices stay
    // in the plane the translation put them in (z is not added a second time).
    const float invW = 1.0f / font.width, invH = 1.0f / font.height;
    const int H = font.height;
    int64_t pen = 0;   // wide: advances of a hostile font must not overflow it
    glBegin(GL_QUADS);
    for (const char* p = text; *p; ++p) {
        int c = static_cast<signed char>(*p);
        for (int32_t i = 0; i < t.glyphCount; ++i) {
            const Glyph& g = t.glyphs[i];
            if (g.code != c) continue;
            float x0 = float(pen + g.xoff), x1 = x0 + g.w;
            float y0 = g.yoff, y1 = y0 + float(g.h);
            float s0 = g.x * invW, s1 = (g.x + g.w) * invW;
            float t0 = (H - g.y) * invH, t1 = (H - g.y - g.h) * invH;
            glTexCoord2f(s0, t0);
            glVertex2f(x0, y0);
            glTexCoord2f(s1, t0);
            glVertex2f(x1, y0);
            glTexCoord2f(s1, t1);
            glVertex2f(x1, y1);
            glTexCoord2f(s0, t1);
            glVertex2f(x0, y1);
            pen += g.advance;
            e.triangleCount += 2;
            if (t.kerningCount > 0 && p[1]) {
                int next = static_cast<signed char>(p[1]);
                for (int32_t k = 0; k < t.kerningCount; ++k) {
                    if (t.kerning[k].first == c && t.kerning[k].second == next) {
                        pen += t.kerning[k].amount;
                        break;
                    }
                }
            }
        }
    }
    glEnd();
    glPopMatrix();
}
