#include "lightmap/atlas.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "assets/screenshot.h"
#include "assets/texture_table.h"
#include "core/diagnostics.h"
#include "core/engine.h"
#include "lightmap/lightmap_local.h"
#include "platform/platform.h"
#include "scene/object.h"

namespace {

void setCorner(int32_t* c, int x, int y, int size) {
    c[0] = x;
    c[1] = y;
    c[2] = 0;
    c[3] = size;
}

bool usableSlot(int id) { return id >= 1 && id <= kTextureSlots - 1; }

// The sample colours a group of `faces` triangles takes at subdivision depth d.
size_t sampleBytes(int depth, int32_t faces) {
    return 3 * static_cast<size_t>(samplesPerTriangle(depth)) * static_cast<size_t>(faces) + 3;
}

// Two groups whose names format alike would overwrite each other's files and load
// each other's lightmap on the next run; the format stays (files written before
// use it), so the author is told.
void reportNameCollisions(const cRadio& r) {
    for (size_t i = 0; i < r.baked.size(); ++i)
        for (size_t j = 0; j < i; ++j)
            if (strcmp(r.names[r.baked[i].index].data(), r.names[r.baked[j].index].data()) == 0) {
                debugPrint("lightmap %s: two baked groups share this name; the later one's file wins",
                           r.names[r.baked[i].index].data());
                break;
            }
}

}  // namespace

AtlasCells atlasCells(int faces, int lightmapSize) {
    float s = static_cast<float>(std::sqrt((static_cast<double>(faces) + 1) * 0.5));
    const float h = s * 0.5f;
    if (h > std::trunc(h)) s += 1;
    AtlasCells c;
    c.perSide = std::max(1, static_cast<int>(s));
    c.size = lightmapSize / c.perSide;
    return c;
}

void layoutGroup(int faces, int lightmapSize, int32_t* coords) {
    const int S = lightmapSize, A = atlasCells(faces, S).size;
    int x = 0, yBottom = 1, yTop = A + 1;
    for (int t = 0; t < faces; ++t) {
        int32_t* c = coords + 12 * t;
        if (t % 2 == 0) {
            setCorner(c, x, yTop, S);
            setCorner(c + 4, x + A + 1, yTop, S);
            setCorner(c + 8, x, yTop - A - 1, S);
            x += 1;
        } else {
            setCorner(c, x + A, yBottom, S);
            setCorner(c + 4, x, yBottom, S);
            setCorner(c + 8, x + A, yTop, S);
            x += A;
            if (x + A > S) {
                yBottom += A;
                yTop += A;
                x = 0;
            }
        }
    }
}

void insetGroup(int faces, int32_t* coords) {
    static const int kEven[3][2] = {{1, -1}, {-2, -1}, {1, 2}};
    static const int kOdd[3][2] = {{-1, 1}, {1, 1}, {-1, -1}};
    for (int t = 0; t < faces; ++t) {
        const int(*d)[2] = t % 2 == 0 ? kEven : kOdd;
        for (int k = 0; k < 3; ++k) {
            coords[12 * t + 4 * k] += d[k][0];
            coords[12 * t + 4 * k + 1] += d[k][1];
        }
    }
}

std::string lightmapName(const char* object, int mesh, int group) {
    char name[kLightmapNameSize];
    snprintf(name, sizeof name, "%s_%d%d_lite", object, mesh, group);
    return name;
}

bool saveLightmapPng(const std::string& path, const uint8_t* rgb, int size, std::string& why) {
    if (!rgb || size <= 0) {
        why = "there is no image";
        return false;
    }
    // FreeImage keeps 24-bit pixels as blue, green, red; the file holds each
    // channel in its own place.
    const size_t n = static_cast<size_t>(size) * static_cast<size_t>(size);
    std::unique_ptr<uint8_t[]> bgr(new (std::nothrow) uint8_t[3 * n]);
    if (!bgr) {
        why = "not enough memory for the picture";
        return false;
    }
    for (size_t i = 0; i < n; ++i) {
        bgr[3 * i] = rgb[3 * i + 2];
        bgr[3 * i + 1] = rgb[3 * i + 1];
        bgr[3 * i + 2] = rgb[3 * i];
    }
    // Rows stay bottom-up, as GL read them: the file shows the picture upright.
    return writePngFile(path, bgr.get(), size, size, 3 * size, false, why);
}

cMaterial* liveGroup(Engine& e, const BakedGroup& b) {
    cObject* o = e.objects.at(b.slot);
    if (!o || o->serial != b.objectSerial || b.mesh < 0 || b.mesh >= o->meshCount) return nullptr;
    cMesh& m = o->meshes[b.mesh];
    if (b.group < 0 || b.group >= m.materialCount) return nullptr;
    cMaterial* g = &m.materials[b.group];
    return g == b.material ? g : nullptr;
}

void drawableSize(const Engine& e, int& width, int& height) {
    width = height = 0;
    if (platform::windowExists()) platform::clientSize(width, height);
    if (width <= 0 || height <= 0) {
        width = e.width;
        height = e.height;
    }
    width = std::max(width, 1);
    height = std::max(height, 1);
}

int prepareLightmaps(Engine& e, cRadio& r) {
    r.baked.clear();
    for (auto& buffer : r.lightmaps) buffer.reset();
    for (auto& name : r.names) name[0] = 0;
    // The read-back buffer first: without it nothing is prepared, nothing changes.
    const int side = std::max(1, r.bakedSampleSize);
    r.readBack.reset(new (std::nothrow) uint8_t[3 * static_cast<size_t>(side) * side]);
    if (!r.readBack) {
        debugPrint("lightmaps: not enough memory for the read-back buffer; nothing is baked");
        return -1;
    }
    const int S = std::clamp(r.lightmapSize, 1, kMaxLightmapSize);
    r.bakedSize = S;
    const size_t texels = static_cast<size_t>(S) * static_cast<size_t>(S);
    // What the groups' lightmap fields held before they are overwritten (an earlier
    // bake's image, or a lightmap loaded with a gfx file): released once every group
    // is prepared and only when no material names it any more, so a slot freed early
    // cannot be taken by a black texture and then released for a second group that
    // shared it, and a texture that is also some group's base stays.
    std::vector<int> oldLightmaps;
    // The bake's buffers stay within its memory budget: the images of every group,
    // their coordinates and the largest group's samples (one group's at a time).
    size_t held = 3 * static_cast<size_t>(side) * side, largestSamples = 0;
    int pastLastIndex = 0, overBudget = 0;
    int index = 1;
    setActiveTexture(e.gl, 0);
    for (int j = 0; j < e.objects.count; ++j) {
        cObject* o = e.objects.at(j);
        if (!o) continue;
        // Every object, baked or not, counts as visible from here on.
        o->frustumTest = false;
        o->dirty = true;
        if (!o->active || o->unlit || o->meshCount <= 0 || !o->meshes) continue;
        for (int m = 0; m < o->meshCount; ++m) {
            cMesh& mesh = o->meshes[m];
            for (int k = 0; k < mesh.materialCount; ++k, ++index) {
                if (index > kLastLightmap) {
                    ++pastLastIndex;
                    continue;
                }
                cMaterial& g = mesh.materials[k];
                const int32_t faces = g.indices && g.faceCount > 0 ? g.faceCount : 0;
                // Its image, the texture it becomes (a third more for mipmaps) and its
                // coordinates.
                const size_t own = 3 * texels + 4 * texels + 48 * static_cast<size_t>(faces),
                             samples = sampleBytes(bakeDepth(o->lightmapSubdivision), faces);
                // Over the budget the group is left as it is, unbaked.
                if (held + own + std::max(largestSamples, samples) > kBakerMemoryBudget) {
                    ++overBudget;
                    continue;
                }
                std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[3 * texels]());
                std::unique_ptr<int32_t[]> coords(new (std::nothrow) int32_t[12 * static_cast<size_t>(faces) + 1]());
                // Without memory the group is left as it is, unbaked.
                if (!buffer || !coords) {
                    ++overBudget;
                    continue;
                }
                held += own;
                largestSamples = std::max(largestSamples, samples);
                // The texture the material had before the bake waits in the lightmap
                // field; the surface is drawn black while light is gathered. The old
                // lightmap goes, whether its coordinates were kept or dropped (drawn on
                // the mesh's own texture coordinates it would only scramble the light).
                if (usableSlot(g.texture[kTexLightmap])) oldLightmaps.push_back(g.texture[kTexLightmap]);
                g.texture[kTexLightmap] = g.texture[kTexBase];
                g.texture[kTexBase] = createRenderTexture(e, buffer.get(), S, S, GL_CLAMP);
                layoutGroup(faces, S, coords.get());
                g.lightmapCoords = std::move(coords);
                snprintf(r.names[index].data(), kLightmapNameSize, "%s", lightmapName(o->name, m, k).c_str());
                r.lightmaps[index] = std::move(buffer);
                r.baked.push_back({j, o->serial, &g, g.lightmapCoords.get(), m, k, index, faces});
            }
        }
    }
    // Uploads set the environment mode behind the state cache's back.
    setTexEnvMode(e.gl, GL_MODULATE);
    std::sort(oldLightmaps.begin(), oldLightmaps.end());
    oldLightmaps.erase(std::unique(oldLightmaps.begin(), oldLightmaps.end()), oldLightmaps.end());
    for (int slot : oldLightmaps)
        if (!materialsUse(e, slot)) deleteTexture(e, slot);
    reportNameCollisions(r);
    if (pastLastIndex > 0)
        debugPrint("lightmaps: %d groups past the %dth skipped (a bake takes at most %d)", pastLastIndex, kLastLightmap,
                   kLastLightmap);
    if (overBudget > 0)
        debugPrint("lightmaps: %d groups skipped: their images and samples would pass the baker's memory budget of "
                   "%zu MiB (lmsize %d takes %.1f MiB a group)",
                   overBudget, kBakerMemoryBudget >> 20, S, double(7 * texels) / (1 << 20));
    if (r.baked.empty()) r.readBack.reset();
    return index - 1;
}

void uploadLightmaps(Engine& e, cRadio& r) {
    setActiveTexture(e.gl, 0);
    for (const BakedGroup& b : r.baked) {
        cMaterial* g = liveGroup(e, b);
        if (!g || !r.lightmaps[b.index]) continue;
        if (usableSlot(g->texture[kTexBase])) deleteTexture(e, g->texture[kTexBase]);
        g->texture[kTexBase] = createRenderTexture(e, r.lightmaps[b.index].get(), r.bakedSize, r.bakedSize, GL_CLAMP);
    }
    setTexEnvMode(e.gl, GL_MODULATE);
}

void resetLightmapTextures(Engine& e) {
    for (int j = 0; j < e.objects.count; ++j) {
        cObject* o = e.objects.at(j);
        if (!o) continue;
        for (int m = 0; m < o->meshCount; ++m)
            for (int k = 0; k < o->meshes[m].materialCount; ++k) {
                cMaterial& g = o->meshes[m].materials[k];
                if (usableSlot(g.texture[kTexLightmap])) deleteTexture(e, g.texture[kTexLightmap]);
                g.texture[kTexLightmap] = 0;
                g.lightmapCoords.reset();
            }
    }
}
