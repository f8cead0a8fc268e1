/*
 * Loads six-face image sets either as one GL cube-map texture or as six 2D textures in consecutive
 * slots, and supplies the in-place mirror and flip used on cube faces. loadCubeMap needs a
 * context, envMapEnable and the cube-map extension. It takes the lowest free slot and uploads the
 * faces in kCubeFaces order, each first reoriented by mirrorRows or flipRows. The filter settings
 * changed for the upload are restored on every later exit. loadSkyboxFaces finds six free slots in
 * a row and fills them through loadTextureInto in kSkyboxSuffixes order. Both return 0 when
 * nothing usable was loaded.
 */
#include "assets/cube_map.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/engine.h"
#include "assets/texture_table.h"
#include "platform/platform.h"

namespace {

struct CubeFace {
    GLenum target;
    const char* suffix;
    bool mirror;   // otherwise the rows are flipped
};

// Photographs of the six directions need these rearrangements to sample right.
constexpr CubeFace kCubeFaces[6] = {
    {GL_TEXTURE_CUBE_MAP_POSITIVE_X, "_right", true}, {GL_TEXTURE_CUBE_MAP_NEGATIVE_X, "_left", true},
    {GL_TEXTURE_CUBE_MAP_POSITIVE_Y, "_top", false},  {GL_TEXTURE_CUBE_MAP_NEGATIVE_Y, "_bottom", false},
    {GL_TEXTURE_CUBE_MAP_POSITIVE_Z, "_back", true},  {GL_TEXTURE_CUBE_MAP_NEGATIVE_Z, "_front", true},
};

}  // namespace

// Index k is the offset from the skybox's first slot, so first + 0 holds "_top" and first + 5
// holds "_front"; this order differs from kCubeFaces.
const char* const kSkyboxSuffixes[6] = {"_top", "_bottom", "_left", "_right", "_back", "_front"};

// Swaps pixel a with pixel b while moving both inward, so with width 3 pixels 0 and 2 trade places
// and 1 stays; other component counts leave the buffer untouched.
void mirrorRows(uint8_t* pixels, int width, int height, int components) {
    if (!pixels || (components != 1 && components != 3 && components != 4)) return;
    size_t pitch = size_t(width) * components;
    for (int y = 0; y < height; ++y) {
        uint8_t* row = pixels + pitch * y;
        for (int a = 0, b = width - 1; a < b; ++a, --b)
            std::swap_ranges(row + a * components, row + (a + 1) * components, row + b * components);
    }
}

// Swaps row y with row height-1-y over the top half: height 5 swaps 0↔4 and 1↔3 and leaves row 2.
void flipRows(uint8_t* pixels, int width, int height, int components) {
    if (!pixels || components <= 0) return;
    size_t pitch = size_t(width) * components;
    for (int y = 0; y < height / 2; ++y)
        std::swap_ranges(pixels + pitch * y, pixels + pitch * (y + 1), pixels + pitch * (height - 1 - y));
}

int16_t loadCubeMap(Engine& e, const char* name, bool makeEnvironment) {
    if (!e.hasContext) return 0;
    platform::makeContextCurrent();
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    // A substring search of the extension string decides support.
    if (!e.envMapEnable || !extensions || !strstr(extensions, "GL_ARB_texture_cube_map")) return 0;
    const int slot = lowestFreeSlot(e);
    if (slot < 0) {
        if (firstReport(e.reported, std::string("full table ") + name))
            debugPrint("cube map %s not loaded: the texture table is full (%d slots)", name, kTextureSlots);
        return 0;
    }

    // Faces are sampled without mipmaps; the author's filter mode comes back after.
    int savedMode = e.filterMode;
    bool savedAniso = e.anisotropic, savedTrilinear = e.trilinear;
    // Called on the missing-face exit and after success; the earlier exits return before the
    // filter is changed.
    auto restoreFilter = [&] {
        e.filterMode = savedMode;
        e.anisotropic = savedAniso;
        e.trilinear = savedTrilinear;
    };
    setTextureFilter(e, 1);
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_CUBE_MAP, tex);
    GLenum format = GL_RGB;
    int width = 0, height = 0, components = 0;
    // A missing face deletes the whole texture, faces already uploaded included, and records
    // nothing in the slot.
    for (const CubeFace& face : kCubeFaces) {
        std::unique_ptr<uint8_t[]> pixels = loadImageReported(e, std::string(name) + face.suffix, width, height, components);
        if (!pixels) {
            glDeleteTextures(1, &tex);
            restoreFilter();
            return 0;
        }
        if (face.mirror)
            mirrorRows(pixels.get(), width, height, components);
        else
            flipRows(pixels.get(), width, height, components);
        // width, height and components are overwritten per face, so the slot records the last
        // face's ("_front") values.
        if (components == 1) format = GL_LUMINANCE;
        else if (components == 3) format = GL_RGB;
        else if (components == 4) format = GL_RGBA;
        glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
        uploadTexture(e, pixels.get(), components, format, width, height, face.target);
    }
    // For slot 7 the lookup name is "CUBEMAP7".
    char lookup[24];
    snprintf(lookup, sizeof lookup, "CUBEMAP%d", slot);
    recordSlot(e.textures[slot], tex, components, width, height, lookup);
    e.textures[slot].cube = 1;
    restoreFilter();
    if (makeEnvironment) e.cubeMapTexture = slot;
    return static_cast<int16_t>(slot);
}

int16_t loadSkyboxFaces(Engine& e, const char* name) {
    if (!e.hasContext) return 0;
    // The skybox addresses its faces as first + 0 … 5: reserve six slots in a row.
    int first = -1;
    // Identifier 0 means "no texture", so the run starts at slot 1 at the lowest.
    for (int s = 1; s + 6 <= kTextureSlots && first < 0; ++s) {
        bool run = true;
        for (int k = 0; k < 6 && run; ++k) run = !e.textures[s + k].inUse;
        if (run) first = s;
    }
    if (first < 0) return 0;
    // Without the top face the set cannot be addressed: nothing else is loaded.
    for (int k = 0; k < 6; ++k) {
        std::string face = std::string(name) + kSkyboxSuffixes[k];
        // A failed later face is skipped while the remaining faces still load.
        if (!loadTextureInto(e, first + k, face.c_str(), GL_CLAMP_TO_EDGE) && k == 0) return 0;
    }
    return static_cast<int16_t>(first);
}
