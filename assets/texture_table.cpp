// The texture table: slot allocation, uploads with the global filter mode, render
// textures, emboss pairs, material companions and the asset-kind probe.
#include "assets/texture_table.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "core/engine.h"
#include "platform/platform.h"
#include "assets/mesh.h"

namespace {

// One filter mode: the GL filters and whether uploads build mipmaps and set anisotropy.
struct FilterRow {
    GLint minFilter;
    GLint magFilter;   // 0: left at the GL default (GL_LINEAR)
    bool mipmaps;
    bool anisotropic;
    bool trilinear;
};

// Indexed by filter mode 0..6. Modes 3, 4 and 6 are the anisotropic twins of 1, 2 and 5, which
// effectiveFilterMode relies on.
constexpr FilterRow kFilters[7] = {
    {GL_NEAREST, GL_NEAREST, false, false, false},
    {GL_LINEAR, GL_LINEAR, false, false, false},
    {GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR, true, false, false},
    {GL_LINEAR, 0, false, true, false},
    {GL_LINEAR_MIPMAP_NEAREST, 0, true, true, false},
    {GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR, true, false, true},
    {GL_LINEAR_MIPMAP_LINEAR, 0, true, true, true},
};

// Without a context no GL call is made and the caller fails.
bool makeCurrent(Engine& e) {
    if (!e.hasContext) return false;
    platform::makeContextCurrent();
    return true;
}

// An emboss pair lives in s and s + 1: the lowest s where both are free.
int lowestFreePair(const Engine& e) {
    // Stops one short of the end so s + 1 is a valid slot. Slots up to kFontSlot are never given
    // out.
    for (int s = kFontSlot + 1; s + 1 < kTextureSlots; ++s)
        if (!e.textures[s].inUse && !e.textures[s + 1].inUse) return s;
    return -1;
}

GLenum pixelFormatFor(int components) {
    switch (components) {
        case 1: return GL_LUMINANCE;
        case 4: return GL_RGBA;
        default: return GL_RGB;
    }
}

// Bytes per pixel for the tightly packed scale buffer. GL_LUMINANCE and any unlisted format count
// as 1.
int bytesPerPixel(int format) {
    switch (format) {
        case GL_LUMINANCE_ALPHA: return 2;
        case GL_RGB:
        case GL_BGR: return 3;
        case GL_RGBA:
        case GL_BGRA: return 4;
        default: return 1;
    }
}

// A load that found the table full says so once per name (an image that is not
// there is not worth the line).
void reportFullTable(Engine& e, const char* name) {
    // Only when the image file exists, and once per name.
    if (imageFileExists(e.dataFolder + name) && firstReport(e.reported, std::string("full table ") + name))
        debugPrint("texture %s not loaded: the texture table is full (%d slots)", name, kTextureSlots);
}

// The name plus its terminator must fit TextureSlot::name, so recordSlot stores it whole and
// findTexture's strcmp can match it.
bool fitsLookupName(const char* name) {
    return name && *name && strlen(name) < sizeof(TextureSlot::name);
}


// Render textures are named "BUF<slot>", for example "BUF12" for slot 12, with 3 components.
void recordRenderSlot(Engine& e, int s, GLuint glName, int width, int height) {
    char name[16];
    snprintf(name, sizeof name, "BUF%d", s);
    recordSlot(e.textures[s], glName, 3, width, height, name);
}

// The mode an upload really uses: the trilinear flag forces a trilinear mode and
// the anisotropic flag picks the anisotropic or the plain twin of each mode.
int effectiveFilterMode(const Engine& e) {
    // An out-of-range mode counts as 2. For example, mode 2 with the anisotropic flag set becomes
    // 4, and mode 6 without it becomes 5.
    int mode = e.filterMode >= 0 && e.filterMode <= 6 ? e.filterMode : 2;
    if (e.trilinear) mode = e.anisotropic ? 6 : 5;
    if (!e.anisotropic) {
        if (mode == 3) mode = 1;
        else if (mode == 4) mode = 2;
        else if (mode == 6) mode = 5;
    } else {
        if (mode == 1) mode = 3;
        else if (mode == 2) mode = 4;
        else if (mode == 5) mode = 6;
    }
    return mode;
}

}  // namespace

// Width and height are stored as int16_t, and the cube flag is cleared. rebuildRenderTexture sets
// it again afterwards.
void recordSlot(TextureSlot& t, uint32_t glName, int components, int width, int height, const char* name) {
    t.glName = glName;
    t.components = static_cast<uint8_t>(components);
    t.inUse = 1;
    t.cube = 0;
    t.width = static_cast<int16_t>(width);
    t.height = static_cast<int16_t>(height);
    snprintf(t.name, sizeof t.name, "%s", name);
}

// The largest power of two from 64 to 4096 not above n. For example, 1000 gives 512, and anything
// below 128 gives 64.
int floorPowerOfTwo(int n) {
    for (int p = 4096; p > 64; p /= 2)
        if (p <= n) return p;
    return 64;
}

// Rounds up to a power of two, at least 64. For example, 300 becomes 512. With maxSize 256 it
// becomes 256 and returns false. Above 4096 it returns false with size unchanged. A maxSize of 0
// or less means no limit.
bool fitTextureSize(int& size, int maxSize) {
    if (size > 4096) return false;
    int p = 64;
    while (p < size) p *= 2;
    size = p;
    if (maxSize > 0 && size > maxSize) {
        size = maxSize;
        return false;
    }
    return true;
}

// Without an engine or context the limit stays 0, so only the 4096 bound applies.
bool fitTextureSize(int& size) {
    GLint maxSize = 0;
    if (gEngine && gEngine->hasContext) glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    return fitTextureSize(size, maxSize);
}

// Slots up to kFontSlot are never handed out here.
int lowestFreeSlot(const Engine& e) {
    for (int s = kFontSlot + 1; s < kTextureSlots; ++s)
        if (!e.textures[s].inUse) return s;
    return -1;
}

// Exact, case-sensitive match against slots in use. For an emboss pair this finds the first half.
int findTexture(const Engine& e, const char* name) {
    if (!name) return -1;
    for (int s = kFontSlot + 1; s < kTextureSlots; ++s)
        if (e.textures[s].inUse && strcmp(e.textures[s].name, name) == 0) return s;
    return -1;
}

// An out-of-range mode falls back to mode 2 with both flags off.
void setTextureFilter(Engine& e, int mode) {
    if (mode < 0 || mode > 6) {
        e.filterMode = 2;
        e.anisotropic = false;
        e.trilinear = false;
        return;
    }
    e.filterMode = mode;
    // Without the extension (level 0 since GL start-up) the anisotropic modes
    // degrade at upload instead of asking the driver for a parameter it lacks.
    e.anisotropic = kFilters[mode].anisotropic && e.anisotropyLevel > 0;
    e.trilinear = kFilters[mode].trilinear;
}

// Parameters apply to the texture currently bound. Width and height come back as the size actually
// uploaded.
void uploadTexture(Engine& e, const uint8_t* pixels, int components, int format, int& width, int& height,
                   int target) {
    if (!pixels || width <= 0 || height <= 0) return;
    int mode = effectiveFilterMode(e);
    const FilterRow& f = kFilters[mode];
    // Each cube face target sets its parameters on the cube map.
    GLenum paramTarget = target == GL_TEXTURE_2D ? GL_TEXTURE_2D : GL_TEXTURE_CUBE_MAP;
    glTexParameteri(paramTarget, GL_TEXTURE_MIN_FILTER, f.minFilter);
    if (f.magFilter) glTexParameteri(paramTarget, GL_TEXTURE_MAG_FILTER, f.magFilter);
    // Mode 3 uses a fixed level of 2. Modes 4 and 6 use the engine's level.
    float anisotropy = mode == 3 ? 2.0f : (mode == 4 || mode == 6) ? float(e.anisotropyLevel) : 0.0f;
    if (anisotropy >= 1.0f) glTexParameterf(paramTarget, GL_TEXTURE_MAX_ANISOTROPY_EXT, anisotropy);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);

    // The component count (1..4) is passed as the legacy internal format, except for depth
    // textures.
    GLint internal = format == GL_DEPTH_COMPONENT ? GL_DEPTH_COMPONENT : components;
    auto put = [&](const void* data, int w, int h) {
        // Rows are tightly packed. An even width gives an even row length, so alignment 2 adds no
        // padding. Otherwise alignment 1 is used.
        glPixelStorei(GL_UNPACK_ALIGNMENT, w % 2 == 0 ? 2 : 1);
        if (f.mipmaps)
            gluBuild2DMipmaps(target, internal, w, h, format, GL_UNSIGNED_BYTE, data);
        else
            glTexImage2D(target, 0, internal, w, h, 0, format, GL_UNSIGNED_BYTE, data);
    };

    // A limit of 0 or less means unknown, so the image goes up as is.
    int limit = e.maxTextureSize;
    if (limit <= 0 || (width <= limit && height <= limit)) {
        put(pixels, width, height);
        return;
    }
    // An image over the limit in either dimension is scaled to a square limit × limit. For
    // example, 2048 × 1024 with limit 1024 becomes 1024 × 1024.
    size_t bpp = bytesPerPixel(format);
    std::unique_ptr<uint8_t[]> scaled(new (std::nothrow) uint8_t[size_t(limit) * limit * bpp]);
    // Without memory for the scaled copy nothing is uploaded and the sizes are left unchanged.
    if (!scaled) return;
    // Both buffers are tightly packed; GLU honours the pack and unpack alignments.
    GLint packAlignment;
    glGetIntegerv(GL_PACK_ALIGNMENT, &packAlignment);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, width % 2 == 0 ? 2 : 1);
    gluScaleImage(format, width, height, GL_UNSIGNED_BYTE, pixels, limit, limit, GL_UNSIGNED_BYTE,
                  scaled.get());
    // Only the pack alignment is restored. The unpack alignment is set again inside put.
    glPixelStorei(GL_PACK_ALIGNMENT, packAlignment);
    put(scaled.get(), limit, limit);
    width = height = limit;
}

// A failure with an empty why (a missing file) is silent. Any other failure is reported once per
// name.
std::unique_ptr<uint8_t[]> loadImageReported(Engine& e, const std::string& name, int& width, int& height,
                                             int& components) {
    std::string why;
    std::unique_ptr<uint8_t[]> pixels = loadImage(e.dataFolder + name, e.maxTextureSize, width, height, components, &why);
    if (!pixels && !why.empty() && firstReport(e.reported, "image " + name))
        debugPrint("image %s not loaded: %s", name.c_str(), why.c_str());
    return pixels;
}

// Returns the slot, reusing one that already holds the name, or 0 on failure.
int16_t loadTexture(Engine& e, const char* name, int wrap) {
    if (!fitsLookupName(name)) return 0;
    int found = findTexture(e, name);
    if (found >= 0) return static_cast<int16_t>(found);
    if (!makeCurrent(e)) return 0;
    int s = lowestFreeSlot(e);
    if (s < 0) {
        reportFullTable(e, name);
        return 0;
    }
    return loadTextureInto(e, s, name, wrap) ? static_cast<int16_t>(s) : 0;
}

namespace {

// The slot must be in range and free, the name must fit, and a context must exist.
bool canFill(Engine& e, int s, const char* name) {
    return s >= 0 && s < kTextureSlots && !e.textures[s].inUse && fitsLookupName(name) && makeCurrent(e);
}

// A decoded image into its own new texture object in slot s.
void fillSlot(Engine& e, int s, const char* name, const uint8_t* pixels, int w, int h, int c, int wrap) {
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    uploadTexture(e, pixels, c, pixelFormatFor(c), w, h, GL_TEXTURE_2D);
    recordSlot(e.textures[s], tex, c, w, h, name);
}

}  // namespace

// Fills a slot the caller chose rather than the lowest free one.
bool loadTextureInto(Engine& e, int s, const char* name, int wrap) {
    if (!canFill(e, s, name)) return false;
    int w, h, c;
    std::unique_ptr<uint8_t[]> pixels = loadImageReported(e, name, w, h, c);
    if (!pixels) return false;
    fillSlot(e, s, name, pixels.get(), w, h, c, wrap);
    return true;
}

// Unlike the file loaders, every decode failure here is reported, not just the first.
bool loadTextureFromMemory(Engine& e, int s, const char* name, const uint8_t* bytes, size_t size, int wrap) {
    if (!canFill(e, s, name)) return false;
    int w, h, c;
    std::string why;
    std::unique_ptr<uint8_t[]> pixels = loadImageBytes(bytes, size, e.maxTextureSize, w, h, c, &why);
    if (!pixels) {
        debugPrint("image %s not loaded: %s", name, why.c_str());
        return false;
    }
    fillSlot(e, s, name, pixels.get(), w, h, c, wrap);
    return true;
}

// Sizes above 4096 give 0. With null pixels the slot is still recorded, but uploadTexture uploads
// no image.
int16_t createRenderTexture(Engine& e, const uint8_t* pixels, int width, int height, int wrap) {
    if (width <= 0 || height <= 0 || width > 4096 || height > 4096) return 0;
    if (!makeCurrent(e)) return 0;
    int s = lowestFreeSlot(e);
    if (s < 0) {
        // Effects and the baker ask for them, some every frame: said once a run.
        if (firstReport(e.reported, "full table for render textures"))
            debugPrint("render texture not made: the texture table is full (%d slots)", kTextureSlots);
        return 0;
    }
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    uploadTexture(e, pixels, 3, GL_RGB, width, height, GL_TEXTURE_2D);
    recordRenderSlot(e, s, tex, width, height);
    return static_cast<int16_t>(s);
}

// Replaces the slot with a black texture sized to the smaller window side floored to a power of
// two. For example, 1280 × 720 gives 512.
bool rebuildRenderTexture(Engine& e, int& slot, bool cube) {
    if (slot < 0 || slot >= kTextureSlots) return false;
    if (!makeCurrent(e)) return false;
    deleteTexture(e, slot);
    int size = floorPowerOfTwo(std::min(e.width, e.height));
    glEnable(GL_TEXTURE_2D);
    GLuint tex = 0;
    glGenTextures(1, &tex);
    // The trailing () zero-fills the buffer.
    std::unique_ptr<uint8_t[]> pixels(new (std::nothrow) uint8_t[size_t(size) * size * 3]());
    if (!pixels) {
        // The slot stays free rather than naming a texture that has no image.
        glDeleteTextures(1, &tex);
        return false;
    }
    // Render textures always upload with mode 1 (linear, no mipmaps). The global filter settings
    // are put back afterwards.
    int savedMode = e.filterMode;
    bool savedAnisotropic = e.anisotropic, savedTrilinear = e.trilinear;
    setTextureFilter(e, 1);
    int w = size, h = size;
    if (cube) {
        glBindTexture(GL_TEXTURE_CUBE_MAP, tex);
        for (int face = 0; face < 6; ++face) {
            glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
            // Reset for each face, since uploadTexture may shrink w and h.
            w = h = size;
            uploadTexture(e, pixels.get(), 3, GL_RGB, w, h, GL_TEXTURE_CUBE_MAP_POSITIVE_X + face);
        }
    } else {
        glBindTexture(GL_TEXTURE_2D, tex);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
        uploadTexture(e, pixels.get(), 3, GL_RGB, w, h, GL_TEXTURE_2D);
    }
    recordRenderSlot(e, slot, tex, w, h);
    e.textures[slot].cube = cube ? 1 : 0;
    e.filterMode = savedMode;
    e.anisotropic = savedAnisotropic;
    e.trilinear = savedTrilinear;
    return true;
}

// Returns s, the positive half. The inverted half is in s + 1 under the same name.
int16_t loadEmbossPair(Engine& e, const char* name) {
    if (!fitsLookupName(name)) return 0;
    int found = findTexture(e, name);
    if (found >= 0) return static_cast<int16_t>(found);
    if (!makeCurrent(e)) return 0;
    int s = lowestFreePair(e);
    if (s < 0) {
        reportFullTable(e, name);
        return 0;
    }
    int w, h, c;
    std::unique_ptr<uint8_t[]> pixels = loadImageReported(e, name, w, h, c);
    if (!pixels) return 0;
    GLenum format = pixelFormatFor(c);

    // Both halves are uploaded at half intensity: the emboss pass adds one and the
    // inverse of the other, shifted.
    glPixelTransferf(GL_RED_SCALE, 0.5f);
    glPixelTransferf(GL_GREEN_SCALE, 0.5f);
    glPixelTransferf(GL_BLUE_SCALE, 0.5f);
    GLuint tex[2] = {0, 0};
    glGenTextures(2, tex);
    int w0 = w, h0 = h;
    glBindTexture(GL_TEXTURE_2D, tex[0]);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    uploadTexture(e, pixels.get(), c, format, w0, h0, GL_TEXTURE_2D);
    // Both halves are recorded as 1 component, whatever the image had.
    recordSlot(e.textures[s], tex[0], 1, w0, h0, name);

    // Inverts the decoded image at its decoded size, not the possibly scaled upload size.
    size_t bytes = size_t(w) * h * c;
    for (size_t i = 0; i < bytes; ++i) pixels[i] = static_cast<uint8_t>(255 - pixels[i]);
    int w1 = w, h1 = h;
    glBindTexture(GL_TEXTURE_2D, tex[1]);
    uploadTexture(e, pixels.get(), c, format, w1, h1, GL_TEXTURE_2D);
    recordSlot(e.textures[s + 1], tex[1], 1, w1, h1, name);

    // The scales go back to 1 so later uploads are not halved.
    glPixelTransferf(GL_RED_SCALE, 1.0f);
    glPixelTransferf(GL_GREEN_SCALE, 1.0f);
    glPixelTransferf(GL_BLUE_SCALE, 1.0f);
    return static_cast<int16_t>(s);
}

// Looks up companion textures by suffix. For example, base "rock" loads "rock_LITE", "rock_ENV",
// "rock_NORMAL" or "rock_SPECULAR", and "rock_BUMP". Returns kMapsTransparent and kMapsNormal as
// flags.
int loadMaterialMaps(Engine& e, cMaterial& mat, const char* baseName) {
    mat.texture.fill(0);
    mat.transparent = false;
    if (!baseName || !*baseName || !isConfinedName(baseName)) return 0;

    std::string base(baseName);
    auto companion = [&](const char* suffix) { return base + suffix; };

    int found = 0;
    int16_t id = loadTexture(e, baseName, GL_REPEAT);
    mat.texture[kTexBase] = id;
    // A base image with 4 components marks the material transparent.
    if (id != 0 && e.textures[id].components == 4) {
        mat.transparent = true;
        found |= kMapsTransparent;
    }
    if (e.lightmapEnable) mat.texture[kTexLightmap] = loadTexture(e, companion("_LITE").c_str(), GL_REPEAT);
    if (e.envMapEnable) mat.texture[kTexEnvironment] = loadTexture(e, companion("_ENV").c_str(), GL_REPEAT);
    if (e.normalMapEnable) {
        int16_t normal = loadTexture(e, companion("_NORMAL").c_str(), GL_REPEAT);
        // Without a _NORMAL map, a _SPECULAR map fills both the specular and the normal entries.
        if (normal == 0) {
            normal = loadTexture(e, companion("_SPECULAR").c_str(), GL_REPEAT);
            mat.texture[kTexSpecular] = normal;
        }
        mat.texture[kTexNormal] = normal;
        if (normal != 0) found |= kMapsNormal;
    }
    // Emboss is used only when no normal map was found.
    if (e.embossEnable && mat.texture[kTexNormal] == 0) {
        int16_t emboss = loadEmbossPair(e, companion("_BUMP").c_str());
        mat.texture[kTexEmboss] = emboss;
        if (emboss != 0) mat.texture[kTexInverseEmboss] = static_cast<int16_t>(emboss + 1);
    }
    return found;
}

// Only names and component counts move. The GL textures stay in their slots, so each name now
// refers to the other's texture.
void swapTextureNames(Engine& e, int a, int b) {
    if (a < 0 || a >= kTextureSlots || b < 0 || b >= kTextureSlots) return;
    TextureSlot& x = e.textures[a];
    TextureSlot& y = e.textures[b];
    if (!x.inUse || !y.inUse) return;
    std::swap(x.name, y.name);
    std::swap(x.components, y.components);
}

// The GL texture is deleted only with a context. The slot is cleared either way.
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
    t.cube = 0;
    t.width = t.height = 0;
}

// Includes the slots up to kFontSlot that allocation skips.
void deleteAllTextures(Engine& e) {
    for (int s = 0; s < kTextureSlots; ++s) deleteTexture(e, s);
}

// The first extension in probe order decides. For example, with both box.gfx and box.3ds present,
// the result is a mesh found through gfx.
int detectAssetKind(const std::string& dataFolder, const char* name) {
    static const struct {
        const char* ext;
        AssetKind kind;
    } kProbes[] = {
        {"gfx", kAssetMesh},          {"3ds", kAssetMesh},          {"obj", kAssetMesh},
        {"gltf", kAssetMesh},         {"glb", kAssetMesh},
        {"png", kAssetImage},         {"jpg", kAssetImage},         {"vp", kAssetArbVertex},
        {"fp", kAssetArbFragment},    {"vert", kAssetGlslVertex},   {"frag", kAssetGlslFragment},
    };
    if (!name || !*name) return kAssetNone;
    for (const auto& p : kProbes) {
        // Found, not opened: a file that is there but unusable (a FIFO, no permission)
        // is the loader's to refuse with a reason, not a name without a file.
        if (platform::dataFileExists(dataFolder + name + "." + p.ext)) return p.kind;
    }
    return kAssetNone;
}
