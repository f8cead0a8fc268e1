// Textures from pictures a mesh file carries inside itself (glTF data URIs and
// buffer views): decoded through the image checks, uploaded like any texture.
#include <GL/gl.h>

#include <cstring>

#include "assets/texture_table.h"
#include "core/diagnostics.h"
#include "core/engine.h"
#include "platform/platform.h"

// Returns the slot of the texture named name, or 0 on any failure. A name already in the table is
// reused without decoding the bytes again. Names must fit TextureSlot::name whole, so findTexture
// can match them later.
int16_t loadEmbeddedTexture(Engine& e, const char* name, const uint8_t* data, size_t size, int wrap) {
    if (!name || !*name || strlen(name) >= sizeof(TextureSlot::name)) return 0;
    const int found = findTexture(e, name);
    if (found >= 0) return static_cast<int16_t>(found);
    if (!e.hasContext) return 0;
    int s = 0;
    while (s < kTextureSlots && e.textures[s].inUse) ++s;
    if (s >= kTextureSlots) return 0;
    int w, h, c;
    std::string why;
    std::unique_ptr<uint8_t[]> pixels = loadImageBytes(data, size, e.maxTextureSize, w, h, c, &why);
    if (!pixels) {
        // A failed decode is reported once per name.
        if (firstReport(e.reported, std::string("image ") + name))
            debugPrint("image %s not loaded: %s", name, why.c_str());
        return 0;
    }
    platform::makeContextCurrent();
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    // The GL format follows the decoded component count: 4 gives RGBA, 1 gives luminance, anything
    // else RGB.
    uploadTexture(e, pixels.get(), c, c == 4 ? GL_RGBA : c == 1 ? GL_LUMINANCE : GL_RGB, w, h, GL_TEXTURE_2D);
    recordSlot(e.textures[s], tex, c, w, h, name);
    return static_cast<int16_t>(s);
}
