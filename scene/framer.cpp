/*
 * Keyframe animators sit in the engine's framer slots and are driven by script records. Keys are
 * appended with evenly stepped frame numbers, then given positions, rotations and frames by index.
 * prepareFramer closes the key list with a copy of the last key and computes Hermite tangents. On
 * each due tick, stepFramer finds the segment around the current frame and evaluates the curve,
 * and updateFramers writes the resulting pose to the camera or the target object.
 */
#include "scene/framer.h"

#include <algorithm>

#include "core/engine.h"
#include "scene/camera.h"
#include "scene/object.h"
#include "script/command.h"
#include "script/vocabulary.h"

int newFramer(Engine& e, int target) {
    int slot = e.framers.firstFree();
    if (slot < 0) return -1;
    auto f = std::make_unique<cFramer>();
    f->target = target;
    f->nextDue = e.frameTick;
    e.framers.fill(slot, std::move(f));
    return slot;
}

void deleteFramer(Engine& e, int slot) {
    cFramer* f = e.framers.at(slot);
    if (!f) return;
    f->active = false;
    e.framers.empty(slot);
}

// The first key is always at frame 0 and its step is ignored; each later key lands step frames
// after the previous one. Steps 10, 10, 10 from an empty list give frames 0, 10, 20.
void appendKey(cFramer& f, int step, const Pose3& position, const Pose3& rotation) {
    if (f.keys.empty())
        f.lastFrame = 0;
    else
        f.lastFrame = static_cast<int16_t>(f.lastFrame + step);
    FramerKey k;
    k.frame = f.lastFrame;
    k.position = position;
    k.rotation = rotation;
    f.keys.push_back(k);
    f.keyCount = static_cast<int16_t>(f.keys.size());
}

namespace {

// Needs at least three keys, which prepareFramer guarantees. Inner keys get the central difference
// times tension: x values 0, 10, 30 with tension 0.7 give the middle key a tangent of 21. The
// first and last tangents are set to the key values themselves.
void computeTangents(cFramer& f, Pose3 FramerKey::*value, Pose3 FramerKey::*tangent, float tension) {
    std::vector<FramerKey>& k = f.keys;
    int n = static_cast<int>(k.size());
    k[0].*tangent = k[0].*value;
    for (int j = 1; j <= n - 3; ++j)
        for (int c = 0; c < 3; ++c) (k[j].*tangent)[c] = ((k[j + 1].*value)[c] - (k[j - 1].*value)[c]) * tension;
    // The key before the closing key keeps the tangent it had.
    k[n - 1].*tangent = k[n - 1].*value;
}

Pose3 hermite(const FramerKey& a, const FramerKey& b, Pose3 FramerKey::*value, Pose3 FramerKey::*tangent,
              float t) {
    float t2 = t * t, t3 = t2 * t;
    // These are the cubic Hermite basis functions: t = 0 yields a, t = 1 yields b, and h1 + h2 is
    // always 1.
    float h1 = 1 - 3 * t2 + 2 * t3, h2 = 3 * t2 - 2 * t3, h3 = t - 2 * t2 + t3, h4 = t3 - t2;
    Pose3 out;
    for (int c = 0; c < 3; ++c)
        out[c] = h1 * (a.*value)[c] + h2 * (b.*value)[c] + h3 * (a.*tangent)[c] + h4 * (b.*tangent)[c];
    return out;
}

}  // namespace

void prepareFramer(cFramer& f) {
    if (f.keys.size() < 2) return;
    if (!f.prepared) {
        // The closing copy, one frame after the last key, is appended only the first time, so the
        // final segment ends on the last pose. Loop restarts recompute the tangents without
        // growing the list.
        FramerKey last = f.keys.back();
        appendKey(f, 1, last.position, last.rotation);
    }
    computeTangents(f, &FramerKey::position, &FramerKey::positionTangent, f.positionTension);
    computeTangents(f, &FramerKey::rotation, &FramerKey::rotationTangent, f.rotationTension);
    f.prepared = true;
    f.active = true;
    f.currentFrame = 0;
}

bool stepFramer(cFramer& f, int32_t frameTick, Pose3& position, Pose3& rotation) {
    if (!f.active || tickBefore(frameTick, f.nextDue)) return false;
    f.nextDue = tickAdd(frameTick, f.interval);
    if (!f.prepared) prepareFramer(f);
    // Fewer than two keys: nothing to play.
    if (!f.prepared) return false;
    // The frame equal to lastFrame is never evaluated; at that point playback either stops or
    // restarts at frame 0.
    if (f.currentFrame >= f.lastFrame) {
        if (!f.loop) {
            f.active = false;
            return false;
        }
        prepareFramer(f);
    }
    int n = static_cast<int>(f.keys.size());
    // Example with key frames 0, 10, 20, 21: at current frame 15 the search stops at i = 2, giving
    // the segment from 10 to 20 with t = 0.5. At current frame 10 it stops at i = 1, with t = 1.
    int i = 1;
    while (i < n - 1 && f.keys[i].frame < f.currentFrame) ++i;
    const FramerKey& a = f.keys[i - 1];
    const FramerKey& b = f.keys[i];
    // Two keys on the same frame: the segment has no length, the pose is the later key.
    int span = b.frame - a.frame;
    float t = span == 0 ? 1.0f : float(f.currentFrame - a.frame) / float(span);
    position = hermite(a, b, &FramerKey::position, &FramerKey::positionTangent, t);
    // With freeAngle set, the rotation output is left as the caller passed it.
    if (!f.freeAngle) rotation = hermite(a, b, &FramerKey::rotation, &FramerKey::rotationTangent, t);
    f.currentFrame += 1;
    return true;
}

namespace {

// The key a1 names, or null when there is none.
FramerKey* keyAt(cFramer& f, float index) {
    const int key = toInt(index);
    return key >= 0 && key < f.keyCount ? &f.keys[key] : nullptr;
}

// a1 is the number of keys to add and a2 the step between them; a count of zero or less adds
// nothing.
void appendKeys(cFramer& f, const CommandRecord& r) {
    // Bounded: a runaway count must not exhaust memory (frames are 16-bit anyway).
    for (int n = std::min(toInt(r.a1), 32767); n > 0; --n) appendKey(f, toInt(r.a2), {}, {});
}

// In matching order: the first word the name contains wins.
constexpr CommandRow<cFramer> kFramerRows[] = {
    {"active", [](cFramer& f, const CommandRecord& r) { f.active = toInt(r.a1) != 0; }},
    {"object", [](cFramer& f, const CommandRecord& r) { f.target = toInt(r.a1); }},
    {"speed", [](cFramer& f, const CommandRecord& r) { f.interval = toInt(r.a1); }},
    {"loop", [](cFramer& f, const CommandRecord& r) { f.loop = toFlag(r.a1); }},
    {"start", [](cFramer& f, const CommandRecord&) { prepareFramer(f); }},
    {"total", appendKeys},
    {"totalkeys", appendKeys},
    {"addkey", [](cFramer& f, const CommandRecord& r) { appendKey(f, toInt(r.a1), {}, {}); }},
    {"frames",
     [](cFramer& f, const CommandRecord& r) {
         if (FramerKey* k = keyAt(f, r.a1)) k->frame = static_cast<int16_t>(toInt(r.a2));
     }},
    {"position",
     [](cFramer& f, const CommandRecord& r) {
         if (FramerKey* k = keyAt(f, r.a1)) k->position = {r.a2, r.a3, r.a4};
     }},
    {"rotation",
     [](cFramer& f, const CommandRecord& r) {
         if (FramerKey* k = keyAt(f, r.a1)) k->rotation = {r.a2, r.a3, r.a4};
     }},
    {"trimangle", [](cFramer& f, const CommandRecord& r) { f.rotationTension = r.a1; }},
    {"trimpos", [](cFramer& f, const CommandRecord& r) { f.positionTension = r.a1; }},
    {"freeangle", [](cFramer& f, const CommandRecord& r) { f.freeAngle = toFlag(r.a1); }},
};
static_assert(rowsFollow(kFramerRows, kFramerWords), "the words of script/vocabulary.h, in order");

}  // namespace

CommandResult framerCommand(Engine&, cFramer& f, const CommandRecord& r) {
    const int i = matchRow(r.name, kFramerRows);
    if (i < 0) return kCommandUnrecognised;
    kFramerRows[i].run(f, r);
    return kCommandDone;
}

void updateFramers(Engine& e) {
    for (int i = 0; i < e.framers.count; ++i) {
        cFramer* f = e.framers.at(i);
        if (!f) continue;
        Pose3 p{}, r{};
        if (!stepFramer(*f, e.frameTick, p, r)) continue;
        if (f->target < 0) {
            // The camera translation is the negated eye position. Combined with the
            // script-to-OpenGL negation of z, this flips the sign of x and y while z keeps its
            // sign.
            e.camPos = {-p[0], -p[1], p[2]};
            if (!f->freeAngle) e.camRot = {-r[0], r[1], r[2]};
            markAllDirty(e);
        } else if (cObject* o = e.objects.at(f->target)) {
            // Script z is negated into OpenGL convention, for position and rotation alike.
            o->position = {p[0], p[1], -p[2]};
            if (!f->freeAngle) o->rotation = {r[0], r[1], -r[2]};
            updateMatrix(*o);
            o->dirty = true;
        }
    }
}
