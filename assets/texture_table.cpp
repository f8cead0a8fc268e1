#include "assets/texture_table.h"

#include <GL/gl.h>

#include "app/engine.h"

void deleteTexture(Engine& e, int s) {
    if (s < 0 || s >= kTextureSlots) return;
    TextureSlot& t = e.textures[s];
    if (t.glName != 0 && t.inUse && e.hasContext) {
        GLuint name = t.glName;
        glDeleteTextures(1, &name);
    }
    t.glName = 0;
    t.name[0] = 0;
    t.components = 0;
    t.inUse = 0;
    t.width = t.height = 0;
}

void deleteAllTextures(Engine& e) {
    for (int s = 0; s < kTextureSlots; ++s) deleteTexture(e, s);
}
