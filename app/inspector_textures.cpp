// The Textures panel: every used slot of the texture table with a thumbnail, its
// lookup name, size and format, and who refers to it (the font, the environment
// cube map, object materials, effects).
#include <imgui.h>

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/inspector_local.h"
#include "core/engine.h"
#include "effects/bloom.h"
#include "effects/blur.h"
#include "effects/flare.h"
#include "effects/glow.h"
#include "effects/particle.h"
#include "effects/skybox.h"
#include "effects/texgfx.h"
#include "lightmap/baker.h"
#include "scene/object.h"

namespace {

constexpr int kUsersShown = 6;   // per slot; the rest are counted
// These name material texture index k in the user list, in the same order as a material's texture
// array.
constexpr const char* kMaterialTextureNames[kMaterialTextures] = {"base",     "emboss",      "inverse emboss",
                                                                  "normal",   "specular",    "environment",
                                                                  "lightmap"};

// count is every reference to the slot, while names holds at most kUsersShown of them.
struct SlotUsers {
    std::vector<std::string> names;
    int count = 0;
};

// Who refers to each slot, gathered afresh for each drawing of the panel.
class UserIndex {
public:
    explicit UserIndex(const Engine& e) : slots_(kTextureSlots) { gather(e); }
    // No range check is made, so slot must lie in 0 to kTextureSlots − 1.
    const SlotUsers& of(int slot) const { return slots_[size_t(slot)]; }

private:
    std::vector<SlotUsers> slots_;

    // Slots at or below zero or past the table are dropped, so unset references never count. Every
    // reference raises the count, but only the first kUsersShown are formatted: nine references
    // give count 9 and six names. The format attribute lets the compiler check the arguments
    // against fmt.
    void add(int slot, const char* fmt, ...) __attribute__((format(printf, 3, 4))) {
        if (slot <= 0 || slot >= kTextureSlots) return;
        SlotUsers& u = slots_[size_t(slot)];
        if (u.count++ >= kUsersShown) return;
        char text[160];
        va_list args;
        va_start(args, fmt);
        vsnprintf(text, sizeof text, fmt, args);
        va_end(args);
        u.names.emplace_back(text);
    }

    void gather(const Engine& e) {
        // Slot 0 also means "no texture": only the font and cube map are named for it.
        if (e.fontTexture >= 0 && e.fontTexture < kTextureSlots && e.textures[e.fontTexture].inUse &&
            strncmp(e.textures[e.fontTexture].name, "font", 4) == 0) {
            // The font is recorded directly rather than through add, so it is counted even at slot
            // 0. It is counted only when its slot is in use and its name starts with "font".
            SlotUsers& font = slots_[size_t(e.fontTexture)];
            font.names.emplace_back("the font (overlay and labels)");
            ++font.count;
        }
        if (e.cubeMapTexture > 0) add(e.cubeMapTexture, "the environment cube map (scene cubemap)");
        for (int i = 0; i < e.objects.count; ++i) {
            const cObject* o = e.objects.at(i);
            if (!o) continue;
            if (o->cubeMap > 0) add(o->cubeMap, "object %d (%s): cube map", i, o->name);
            // Each texture index of every material group in every mesh goes through add, which
            // drops the zero (unset) entries.
            for (int m = 0; m < o->meshCount; ++m)
                for (int g = 0; g < o->meshes[m].materialCount; ++g)
                    for (int k = 0; k < kMaterialTextures; ++k)
                        add(o->meshes[m].materials[g].texture[k], "object %d (%s) mesh %d group %d: %s", i, o->name, m,
                            g, kMaterialTextureNames[k]);
        }
        for (int i = 0; i < e.particles.count; ++i)
            if (const cParticle* p = e.particles.at(i)) add(p->texture, "particle %d", i);
        for (int i = 0; i < e.flares.count; ++i)
            if (const cFlare* f = e.flares.at(i))
                for (int16_t t : f->textures) add(t, "flare %d", i);
        for (int i = 0; i < e.texgfxs.count; ++i) {
            const cTexgfx* t = e.texgfxs.at(i);
            if (!t) continue;
            // The cycle is bounded by both textureCount and kTexgfxCycleSlots, so a larger count
            // never reads past the array.
            for (int k = 0; k < t->textureCount && k < kTexgfxCycleSlots; ++k) add(t->textures[k], "texgfx %d: cycle", i);
            // While rendering, a target of 1000 or more is credited to slot target minus 1000:
            // 1005 gives slot 5.
            if (t->rendering && t->target >= 1000) add(t->target - 1000, "texgfx %d: renders into it", i);
        }
        if (const cSkybox* s = e.skybox.at(0); s && s->faceTexture > 0)
            for (int k = 0; k < 6; ++k) add(s->faceTexture + k, "skybox: face %d (%s)", k, s->faceName.c_str());
        if (const cBloom* b = e.bloom.at(0)) {
            add(b->workTexture, "bloom: working texture");
            add(b->screenTexture, "bloom: screen capture");
        }
        if (const cGlow* g = e.glow.at(0)) add(g->workTexture, "glow: working texture");
        if (const cBlur* b = e.blur.at(0)) add(b->captureTexture, "blur: capture");
        if (const cRadio* r = e.radio.at(0)) add(r->lambertTexture, "lightmap baker: lambert image");
    }
};

// Turns the component count into a label. Any count other than 1, 3 or 4 shows "?".
const char* formatOf(const TextureSlot& t) {
    switch (t.components) {
        case 1: return "1 byte";
        case 3: return "RGB";
        case 4: return "RGBA";
        default: return "?";
    }
}

}  // namespace

void drawTexturesPanel(Engine& e, Inspector&) {
    // The user index is rebuilt on every draw, so it always matches the current objects and
    // effects.
    const UserIndex users(e);
    int used = 0;
    for (const TextureSlot& t : e.textures) used += t.inUse ? 1 : 0;
    ImGui::Text("%d of %d slots in use", used, kTextureSlots);
    const ImGuiTableFlags flags = ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerH | ImGuiTableFlags_ScrollY |
                                  ImGuiTableFlags_Resizable;
    // When the table is clipped, EndTable must not be called, hence the bare return.
    if (!ImGui::BeginTable("textures", 4, flags)) return;
    ImGui::TableSetupScrollFreeze(0, 1);
    ImGui::TableSetupColumn("slot", ImGuiTableColumnFlags_WidthFixed, 34);
    ImGui::TableSetupColumn("picture", ImGuiTableColumnFlags_WidthFixed, 52);
    ImGui::TableSetupColumn("name and size", ImGuiTableColumnFlags_WidthStretch, 1.0f);
    ImGui::TableSetupColumn("used by", ImGuiTableColumnFlags_WidthStretch, 1.6f);
    ImGui::TableHeadersRow();
    for (int i = 0; i < kTextureSlots; ++i) {
        const TextureSlot& t = e.textures[size_t(i)];
        if (!t.inUse) continue;
        ImGui::TableNextRow();
        ImGui::TableSetColumnIndex(0);
        ImGui::Text("%d", i);
        ImGui::TableSetColumnIndex(1);
        // Cube maps get a text label instead of a thumbnail. A slot with GL name zero leaves the
        // cell empty.
        if (t.cube) {
            ImGui::TextDisabled("cube");
        } else if (t.glName != 0) {
            // Rows are stored bottom-up: the picture is drawn the right way up.
            const ImTextureID id = reinterpret_cast<ImTextureID>(static_cast<intptr_t>(t.glName));
            ImGui::Image(id, ImVec2(48, 48), ImVec2(0, 1), ImVec2(1, 0));
            if (ImGui::IsItemHovered()) {
                ImGui::BeginTooltip();
                const float side = 256.0f;
                // The longer side becomes 256 and the other keeps the aspect ratio, so 512 × 128
                // shows as 256 × 64. The max stops a zero side from dividing by zero.
                const float w = t.width >= t.height ? side : side * t.width / std::max<int>(t.height, 1);
                const float h = t.height >= t.width ? side : side * t.height / std::max<int>(t.width, 1);
                ImGui::Image(id, ImVec2(w, h), ImVec2(0, 1), ImVec2(1, 0));
                ImGui::EndTooltip();
            }
        }
        ImGui::TableSetColumnIndex(2);
        ImGui::TextUnformatted(t.name[0] ? t.name : "(no name)");
        ImGui::TextDisabled("%d x %d %s%s, GL %u", t.width, t.height, formatOf(t), t.cube ? " x 6 faces" : "",
                            t.glName);
        ImGui::TableSetColumnIndex(3);
        const SlotUsers& u = users.of(i);
        // Named users are listed first, then "and N more" when the count exceeds the names kept.
        // Ten references show six names and "and 4 more".
        if (u.count == 0) ImGui::TextDisabled("nothing refers to it");
        for (const std::string& name : u.names) ImGui::TextUnformatted(name.c_str());
        if (u.count > int(u.names.size())) ImGui::TextDisabled("and %d more", u.count - int(u.names.size()));
    }
    ImGui::EndTable();
}
