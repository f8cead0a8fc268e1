#include "assets/font.h"

#include <GL/gl.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "core/engine.h"
#include "assets/font_descriptor.h"
#include "assets/texture_table.h"
#include "platform/platform.h"

namespace {

constexpr size_t kMaxDescriptorBytes = 16u << 20;   // far above any real glyph table

bool holdsFont(const Engine& e, int slot) {
    return slot >= 0 && slot < kTextureSlots && e.textures[slot].inUse &&
           strcmp(e.textures[slot].name, "font") == 0;
}

void releaseFont(Engine& e) {
    // Only a slot that really holds the font is released: after a failed load the
    // identifier is 0 and slot 0 may belong to someone else.
    if (holdsFont(e, e.fontTexture)) deleteTexture(e, e.fontTexture);
    int named = findTexture(e, "font");
    if (named >= 0) deleteTexture(e, named);
    e.fontTexture = 0;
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

void loadFontFrom(Engine& e) {
    bool wasRunning = e.running;
    e.running = false;
    releaseFont(e);
    int16_t id = loadTexture(e, "font", GL_CLAMP_TO_EDGE);
    std::vector<uint8_t> bytes;
    if (holdsFont(e, id)) {
        e.fontTexture = id;
        auto tables = std::make_unique<FontTables>();
        if (readDescriptor(e.dataFolder + "font.fnt", bytes) &&
            parseFontDescriptor(bytes.data(), bytes.size(), *tables))
            e.font = adopt(std::move(tables));
    }
    e.running = wasRunning;
}

}  // namespace

void loadFont(Engine& e) {
    loadFontFrom(e);
    // A data folder without a font uses the one an installed program brings.
    if (e.fontTexture == 0 && !holdsFont(e, 0)) {
        const std::string share = installedShareFolder(e.exeFolder);
        if (!platform::isDirectory(share)) return;
        std::string own = e.dataFolder;
        e.dataFolder = share;
        loadFontFrom(e);
        e.dataFolder = own;
    }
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
