// What the screen effects share. They work without framebuffer objects: they draw
// into the back buffer, copy a corner of it into a texture and later draw that
// texture back as a screen quad. Also the view bookkeeping of the passes that render
// the scene a second time (glow, the scene bloom, texture graphics). Render thread
// only, with the context current.
#pragma once

#include <array>
#include <cstdint>

struct Engine;

// ---- pass conventions ----

// What a pass switched at its start, to put back at its end.
struct ScreenPass {
    bool multisampleOff = false;
    bool viewportPushed = false;
};
// Multisampling off while the pass runs (when the context has it); in stereo, a pass
// that draws at window size gets the whole window's viewport (the frame loop leaves
// one eye's half behind). Texture unit 0 is made active, lighting, fog and the alpha
// test go off.
ScreenPass beginScreenPass(Engine& e, bool windowSized);
void endScreenPass(Engine& e, const ScreenPass& pass);
// Just the multisample part, for passes that set their own viewports.
bool multisampleOff(Engine& e);
void multisampleOn(Engine& e, bool wasOff);

// Both matrices pushed and reset; popMatrices pops projection first and ends in
// modelview mode.
void pushIdentityMatrices();
void popMatrices();

// The clockwise screen quad (-w, h), (w, h), (w, -h), (-w, -h) with the texture
// coordinates (0, t), (s, t), (s, 0), (0, 0): s = t = 1 draws a texture whole, a
// window capture uses s = W / texture width, t = H / texture height.
void drawScreenQuad(float s, float t, float halfWidth = 1.0f, float halfHeight = 1.0f);

// The whole texture added over the window (glow and bloom overlays): additive,
// depth test off, identity matrices; the standard blend function afterwards.
void addTextureOverWindow(Engine& e, int slot);

// Binds the slot's 2D texture and copies the lower-left width × height pixels of the
// read buffer into its level 0. The texture already holds at least that many texels.
void copyFrameToTexture(const Engine& e, int slot, int width, int height);

// ---- textures of the screen effects ----

// A texture slot's GL name (0 for identifier 0, no texture), width and height (0 for a
// slot outside the table).
uint32_t textureName(const Engine& e, int slot);
int textureWidth(const Engine& e, int slot);
int textureHeight(const Engine& e, int slot);

enum class CaptureResult { Made, NoRoom, TooLarge };
// A window capture: W and H each rounded up to a power of two (fitTextureSize),
// zero-filled, without mipmaps or a size cap. TooLarge when W or H cannot be
// fitted; NoRoom when the texture table is full. The caller has released the old one.
CaptureResult createWindowCapture(Engine& e, int wrap, int32_t& slot);
// The square working texture of glow and bloom: created at `edge` (rounded down to a
// power of two in 64..4096) when the slot is 0; an existing one wider or taller than
// the window is rebuilt at the largest power of two not above min(W, H). False when
// there is no usable working texture this frame (table full, or a window smaller
// than 64 pixels).
bool keepWorkingTexture(Engine& e, int32_t& slot, int edge);
// Rebuilds an occupied slot at the window's size when it is wider or taller than the
// window; the slot keeps its lookup name. False when it does not fit afterwards.
bool fitToWindow(Engine& e, int32_t slot, bool cube);

// The separable blur of a square working texture of edge `edge`, bound, holding the
// picture: `passes` copies `offset` / 2 texels apart, each weighted by `weight`, drawn
// additively once across and once down, each direction copied back into the texture.
// Expects the viewport (0, 0, edge, edge) and identity matrices; works on black.
void blurTexture(Engine& e, int slot, int edge, int passes, int offset, float weight);

// Clears colour, depth and stencil of the lower-left width × height pixels, where
// the passes work (the whole multisampled window would cost several times more);
// black keeps the scene's clear colour for later clears.
void clearCorner(int width, int height, bool black);

// True when the context's extension string holds the name.
bool glExtensionPresent(const Engine& e, const char* name);

// ---- the view around a second scene pass ----

// The main view as captured (modelview, viewport, frustum), the camera and the render
// size and projection, so a pass rendering the scene from elsewhere can put them back.
struct SavedView {
    std::array<float, 16> modelview;
    std::array<int32_t, 4> viewport;
    std::array<std::array<float, 4>, 6> frustum;
    std::array<float, 3> camPos, camRot;
    int width, height;
    float fov;
};
SavedView saveView(const Engine& e);
// The scene pass of glow and the scene bloom: from the engine's camera (each eye in
// turn in stereo, then the viewport back to the texture's), with the frustum captured
// for it. The caller has set the texture-sized viewport and projection.
void drawFromCamera(Engine& e, int width, int height, void (*draw)(Engine&));
// Puts the render size and projection back (resizeViewport with the saved size and
// field of view, which marks the view changed so the next scene render captures it
// anew), the camera and the captured view, and tests every object against the
// restored frustum again: until the next capture, "visible" means the main view's.
void restoreView(Engine& e, const SavedView& v);
