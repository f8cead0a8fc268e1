#include "effects/particle.h"

#include <GL/gl.h>

#include <algorithm>
#include <memory>

#include "core/engine.h"
#include "effects/effects_local.h"
#include "scene/frustum.h"
#include "scene/object.h"
#include "scene/object_render.h"
#include "scene/scene_render.h"
#include "script/command.h"
#include "script/vocabulary.h"

namespace {

// Texture coordinates of every quad: its top-left, top-right, bottom-right and
// bottom-left corners.
constexpr float kQuadTexCoords[8] = {0, 1, 1, 1, 1, 0, 0, 0};

// A life is 1..maxLife ticks; a maxLife below 1 counts as 1, so a birth never
// takes a remainder by zero.
int32_t drawLife(const cParticle& p) {
    return renderRandom() % std::max<int32_t>(p.maxLife, 1) + 1;
}

void drawRandomColour(cParticle& p) {
    for (int c = 0; c < 3; ++c) p.startColour[c] = static_cast<float>(renderRandom() % 101) / 100.0f;
    p.startColour[3] = 1;
}

// Colour from the start colour, stepping to the end colour over the life.
void startColourRun(cParticle& p, Particle& q) {
    q.colour = p.startColour;
    q.drift = {};
    for (int c = 0; c < 4; ++c) q.colourStep[c] = (p.endColour[c] - p.startColour[c]) / static_cast<float>(q.life);
}

void birth(cParticle& p, Particle& q) {
    q.life = drawLife(p);
    if (p.randomColours) drawRandomColour(p);
    if (p.manualMode) return;   // reborn particles go on from where they are
    startColourRun(p, q);
    for (int c = 0; c < 3; ++c) {
        // Whole-number offsets across the box; the edge is never negative, so the
        // remainder is taken by 1 or more.
        const int32_t span = toInt(p.volume[c] + 1);
        q.position[c] = static_cast<float>(renderRandom() % span) + p.position[c] - p.volume[c] / 2;
        q.velocity[c] = (static_cast<float>(renderRandom() % 100) / 50.0f - 1.0f) * p.spread;
    }
}

void tick(const cParticle& p, Particle& q) {
    q.life -= p.ageing;
    for (int c = 0; c < 3; ++c) {
        q.position[c] += q.velocity[c] + p.direction[c] + q.drift[c];
        q.drift[c] += p.acceleration[c];
    }
    for (int c = 0; c < 4; ++c) q.colour[c] += q.colourStep[c];
}

void writeQuad(cParticle& p, int i, const Vec3& right, const Vec3& up) {
    const Particle& q = p.particles[static_cast<size_t>(i)];
    float corners[4][3];
    quadCorners(q.position, right, up, corners);
    float* v = &p.vertices[12 * static_cast<size_t>(i)];
    float* col = &p.colours[16 * static_cast<size_t>(i)];
    for (int k = 0; k < 4; ++k) {
        std::copy(corners[k], corners[k] + 3, v + 3 * k);
        std::copy(q.colour.begin(), q.colour.end(), col + 4 * k);
    }
}

// ---- commands ----

struct ParticleTarget {
    Engine& e;
    cParticle& p;
};
using Row = CommandRow<ParticleTarget>;

Vec3 values(const CommandRecord& r) { return {r.a1, r.a2, r.a3}; }

// In matching order: the first word the name contains wins.
constexpr Row kParticleRows[] = {
    {"active", [](ParticleTarget& t, const CommandRecord& r) { t.p.active = toFlag(r.a1); }},
    {"total",
     [](ParticleTarget& t, const CommandRecord& r) {
         // The pool size is taken as an unsigned 16-bit number; the ramp goes on.
         const uint16_t size = static_cast<uint16_t>(toInt(r.a1));
         if (!poolFitsBudget(t.e, &t.p, size)) {
             debugPrint("particle %d: total %u refused: every pool together would pass the particles' memory "
                        "budget of %zu MiB; the pool stays at %u",
                        toInt(r.a0), unsigned(size), kParticleMemoryBudget >> 20, unsigned(t.p.count));
             return;
         }
         resizePool(t.p, size);
     }},
    {"rgb1",
     [](ParticleTarget& t, const CommandRecord& r) {
         t.p.startColour = {r.a1, r.a2, r.a3, 1};
         // Immortal particles never meet their start colour again.
         if (t.p.ageing == 0)
             for (Particle& q : t.p.particles) q.colour = t.p.startColour;
     }},
    {"rgb2", [](ParticleTarget& t, const CommandRecord& r) { t.p.endColour = {r.a1, r.a2, r.a3, 1}; }},
    {"size", [](ParticleTarget& t, const CommandRecord& r) { t.p.size = r.a1; }},
    {"test",
     [](ParticleTarget& t, const CommandRecord& r) {
         const int v = toInt(r.a1);
         if (v == 0 || v == 1) t.p.depthTest = v;
     }},
    {"blend", [](ParticleTarget& t, const CommandRecord& r) { t.p.additive = toFlag(r.a1) ? 1 : 0; }},
    {"texture", [](ParticleTarget& t, const CommandRecord& r) { t.p.texture = static_cast<int16_t>(toInt(r.a1)); }},
    {"life", [](ParticleTarget& t, const CommandRecord& r) { t.p.maxLife = static_cast<int16_t>(toInt(r.a1)); }},
    {"dead", [](ParticleTarget& t, const CommandRecord& r) { t.p.ageing = r.a1 != 0 ? 1 : 0; }},
    {"direct", [](ParticleTarget& t, const CommandRecord& r) { t.p.direction = values(r); }},
    {"accel", [](ParticleTarget& t, const CommandRecord& r) { t.p.acceleration = values(r); }},
    {"radius", [](ParticleTarget& t, const CommandRecord& r) { t.p.spread = r.a1; }},
    {"speed", [](ParticleTarget& t, const CommandRecord& r) { t.p.tickInterval = static_cast<int16_t>(toInt(r.a1)); }},
    {"volume",
     [](ParticleTarget& t, const CommandRecord& r) {
         // A negative edge would take the birth offset's remainder by zero or a
         // negative number: the box is at least a point.
         t.p.volume = {std::max(0.0f, 2 * r.a1), std::max(0.0f, 2 * r.a2), std::max(0.0f, 2 * r.a3)};
     }},
    {"casual", [](ParticleTarget& t, const CommandRecord& r) { t.p.randomColours = r.a1 != 0; }},
    {"single", [](ParticleTarget& t, const CommandRecord& r) { birthSingle(t.p, toInt(r.a1), {r.a2, r.a3, r.a4}); }},
    {"space", [](ParticleTarget& t, const CommandRecord& r) { t.p.worldSpace = r.a1 == 0; }},
    {"add",
     [](ParticleTarget& t, const CommandRecord& r) {
         t.p.objectIndex = toInt(r.a1);
         if (static_cast<int>(t.p.attachments.size()) < kParticleAddLimit)
             t.p.attachments.push_back(
                 {static_cast<int16_t>(toInt(r.a2)), static_cast<int16_t>(toInt(r.a3)), Vec3{}});
     }},
    {"offset",
     [](ParticleTarget& t, const CommandRecord& r) {
         // Indices 0..998 are accepted; one past the listed points has nothing to
         // move (a later `add` starts its point at offset 0 anyway).
         const int i = toInt(r.a1);
         if (i < 0 || i >= kParticleAttachments || i >= static_cast<int>(t.p.attachments.size())) return;
         t.p.attachments[static_cast<size_t>(i)].offset = {truncateTo16(r.a2), truncateTo16(r.a3),
                                                           truncateTo16(r.a4)};
     }},
    {"position", [](ParticleTarget& t, const CommandRecord& r) { t.p.position = {r.a1, r.a2, -r.a3}; }},
    {"rotation", [](ParticleTarget& t, const CommandRecord& r) { t.p.rotation = values(r); }},
};
static_assert(rowsFollow(kParticleRows, kParticleWords), "the words of script/vocabulary.h, in order");

// Bytes of the buffer's three parts for a pool of n.
size_t texCoordBytes(size_t n) { return 8 * n * sizeof(float); }
size_t vertexBytes(size_t n) { return 12 * n * sizeof(float); }
size_t colourBytes(size_t n) { return 16 * n * sizeof(float); }

// Points the arrays at the emitter's buffer object (true), or at its client arrays
// when the context has none.
bool setQuadArrays(Engine& e, cParticle& p) {
    const size_t n = p.count;
    const size_t capacity = p.stream.capacity;
    if (n > 0 && bindStreamBuffer(e, p.stream, texCoordBytes(n) + vertexBytes(n) + colourBytes(n))) {
        // The texture coordinates never change: written when the layout does.
        if (p.streamPool != p.count || p.stream.capacity != capacity) {
            writeStreamBuffer(0, texCoordBytes(n), p.texCoords.data());
            p.streamPool = p.count;
        }
        glTexCoordPointer(2, GL_FLOAT, 0, bufferOffset(0));
        glVertexPointer(3, GL_FLOAT, 0, bufferOffset(texCoordBytes(n)));
        glColorPointer(4, GL_FLOAT, 0, bufferOffset(texCoordBytes(n) + vertexBytes(n)));
        unbindStreamBuffer();
        return true;
    }
    glVertexPointer(3, GL_FLOAT, 0, p.vertices.data());
    glTexCoordPointer(2, GL_FLOAT, 0, p.texCoords.data());
    glColorPointer(4, GL_FLOAT, 0, p.colours.data());
    return false;
}

// Draws the quads the last simulate call wrote; with a buffer object, copied into it
// first (only the quads drawn).
void submitQuads(Engine& e, cParticle& p, bool buffered) {
    const int quads = drawnQuads(p);
    if (quads == 0) return;
    if (buffered && bindStreamBuffer(e, p.stream, p.stream.capacity)) {
        const size_t n = p.count, q = static_cast<size_t>(quads);
        writeStreamBuffer(texCoordBytes(n), vertexBytes(q), p.vertices.data());
        writeStreamBuffer(texCoordBytes(n) + vertexBytes(n), colourBytes(q), p.colours.data());
        unbindStreamBuffer();
    }
    glDrawArrays(GL_QUADS, 0, 4 * quads);
    e.triangleCount += 2 * quads;
}

}  // namespace

int newParticle(Engine& e, int object) {
    const int slot = e.particles.firstFree();
    if (slot < 0) return -1;
    if (!poolFitsBudget(e, nullptr, 50)) {
        debugPrint("new cParticle refused: the particles' memory budget of %zu MiB is spent",
                   kParticleMemoryBudget >> 20);
        return -1;
    }
    auto p = std::make_unique<cParticle>();
    p->objectIndex = object;
    p->nextTick = tickAdd(e.frameTick, 10);
    resizePool(*p, 50);
    e.particles.fill(slot, std::move(p));
    return slot;
}

void deleteParticle(Engine& e, int slot) {
    cParticle* p = e.particles.at(slot);
    if (!p) return;
    p->active = false;
    releaseStreamBuffer(e, p->stream);
    e.particles.empty(slot);
}

CommandResult particleCommand(Engine& e, cParticle& p, const CommandRecord& rec) {
    const int i = matchRow(rec.name, kParticleRows);
    if (i < 0) return kCommandUnrecognised;
    ParticleTarget target{e, p};
    kParticleRows[i].run(target, rec);
    return kCommandDone;
}

void resizePool(cParticle& p, uint16_t size) {
    const size_t n = size;
    // Fresh vectors: the old arrays are released, not kept at their old capacity.
    std::vector<Particle> particles(n);
    std::vector<float> vertices(12 * n), colours(16 * n), texCoords(8 * n);
    for (size_t i = 0; i < n; ++i) std::copy(kQuadTexCoords, kQuadTexCoords + 8, texCoords.begin() + 8 * i);
    p.count = size;
    p.particles.swap(particles);
    p.vertices.swap(vertices);
    p.colours.swap(colours);
    p.texCoords.swap(texCoords);
}

size_t particlePoolBytes(size_t n) {
    // Records and the client arrays, and as much again for the arrays in the buffer.
    return n * (sizeof(Particle) + 2 * (12 + 16 + 8) * sizeof(float));
}

bool poolFitsBudget(const Engine& e, const cParticle* self, size_t size) {
    size_t total = particlePoolBytes(size);
    for (int i = 0; i < e.particles.count; ++i)
        if (const cParticle* q = e.particles.at(i); q && q != self) total += particlePoolBytes(q->count);
    return total <= kParticleMemoryBudget;
}

void birthSingle(cParticle& p, int index, const Vec3& d) {
    if (index < 0 || index >= p.count) return;
    p.manualMode = true;
    Particle& q = p.particles[static_cast<size_t>(index)];
    for (int c = 0; c < 3; ++c) q.position[c] = p.position[c] + d[c];
    q.life = drawLife(p);
    if (p.randomColours) drawRandomColour(p);
    // The velocity keeps the value it had.
    startColourRun(p, q);
}

void simulateParticles(cParticle& p, bool tickDue, const Vec3& right, const Vec3& up) {
    // Emission ramp: until the whole pool has been reached, each call goes at most
    // rampStep + 1 particles beyond where the previous one stopped.
    const int32_t s = p.rampCount;
    const int n = p.count;
    for (int i = 0; i < n; ++i) {
        if (p.rampCount < n && i > s + p.rampStep) break;
        Particle& q = p.particles[static_cast<size_t>(i)];
        if (q.life == 0)
            birth(p, q);
        else if (tickDue)
            tick(p, q);
        writeQuad(p, i, right, up);
        p.rampCount = i + 1;
    }
}

int drawnQuads(const cParticle& p) {
    // After `total` shrank the pool, the ramp count can be past its end.
    return std::clamp<int32_t>(p.rampCount, 0, p.count);
}

int drawParticle(Engine& e, cParticle& p) {
    if (!p.active) return 0;
    GlStateCache& gl = e.gl;
    const bool attached = p.objectIndex >= 0;
    // Drawn over everything, so a free-standing emitter out of view is skipped.
    if (p.depthTest != 1 && !attached && !pointInFrustum(e, p.position.data())) return 0;
    const bool tickDue = !tickBefore(e.frameTick, p.nextTick);

    // The states it draws with are its own, not whatever drew before.
    setSwitch(gl, kGlDepthTest, p.depthTest == 1);
    setDepthMask(gl, false);
    setSwitch(gl, kGlBlend, true);
    setBlendFunc(gl, GL_SRC_ALPHA, p.additive == 0 ? GL_ONE_MINUS_SRC_ALPHA : GL_ONE);
    setEffectsAlphaTest(e);
    setSwitch(gl, kGlLighting, false);
    setSwitch(gl, kGlFog, false);
    setActiveTexture(gl, 0);
    setUnitSwitch(gl, kGlTexture2D, true);
    setTexEnvMode(gl, GL_MODULATE);
    glBindTexture(GL_TEXTURE_2D, textureName(e, p.texture));
    // The quads are clockwise on screen.
    setFrontFace(gl, GL_CW);
    setSwitch(gl, kGlCullFace, true);
    setCullFace(gl, GL_BACK);

    setClientTexture(gl, 0);
    setClientArray(gl, kGlVertexArray, true);
    setClientArray(gl, kGlTexCoordArray, true);
    setClientArray(gl, kGlColorArray, true);
    // The normal array would still point at the last object's normals.
    setClientArray(gl, kGlNormalArray, false);
    const bool buffered = setQuadArrays(e, p);

    Vec3 right, up;
    if (!attached) {
        glPushMatrix();
        glRotatef(p.rotation[0], 1, 0, 0);
        glRotatef(p.rotation[1], 0, 1, 0);
        glRotatef(p.rotation[2], 0, 0, 1);
        cameraAxes(p.size, right, up);
        simulateParticles(p, tickDue, right, up);
        submitQuads(e, p, buffered);
        glPopMatrix();
    } else if (const cObject* o = e.objects.at(p.objectIndex); o && o->active && o->visible) {
        // In object space the particles turn and move with the object.
        if (!p.worldSpace) pushPlacement(e, *o);
        cameraAxes(p.size, right, up);
        const auto& m = o->matrix;
        for (const VertexAttachment& a : p.attachments) {
            Vec3 point;
            if (!attachmentPoint(*o, a, point)) continue;
            if (p.worldSpace)
                point = {m[0] * point[0] + m[4] * point[1] + m[8] * point[2] + m[12],
                         m[1] * point[0] + m[5] * point[1] + m[9] * point[2] + m[13],
                         m[2] * point[0] + m[6] * point[1] + m[10] * point[2] + m[14]};
            // Rebirths of this call start around this point; a due tick moves the
            // shared pool once per point.
            p.position = point;
            simulateParticles(p, tickDue, right, up);
            submitQuads(e, p, buffered);
        }
        if (!p.worldSpace) glPopMatrix();
    }
    if (tickDue) p.nextTick = tickAdd(e.frameTick, p.tickInterval);

    setBlendFunc(gl, GL_SRC_ALPHA, GL_ONE);
    setDepthMask(gl, false);
    setSwitch(gl, kGlDepthTest, true);
    setClientArray(gl, kGlColorArray, false);
    setClientArray(gl, kGlNormalArray, true);
    return p.count;
}

void drawParticles(Engine& e) {
    for (int i = 0; i < e.particles.count; ++i)
        if (cParticle* p = e.particles.at(i)) drawParticle(e, *p);
}
