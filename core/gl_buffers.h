// Buffer objects for vertex data an effect rewrites every frame (particles, water and
// fluid meshes): the data is copied into storage that stays allocated, where client
// arrays would have the driver copy them into fresh memory at every draw. Used only
// where the context offers buffer objects (Engine::bufferObjects); elsewhere the
// callers keep drawing from client arrays. Render thread only, context current.
#pragma once

#include <cstddef>
#include <cstdint>

struct Engine;

struct StreamBuffer {
    uint32_t name = 0;       // GL buffer name, 0 = none yet
    size_t capacity = 0;     // bytes of storage
};

// Binds the buffer as the array buffer with room for at least `bytes` (made or grown
// as needed; growing drops the old contents). False, with no buffer bound, when the
// context has no buffer objects.
bool bindStreamBuffer(const Engine& e, StreamBuffer& b, size_t bytes);
// Copies `bytes` from `data` to `offset` of the bound stream buffer.
void writeStreamBuffer(size_t offset, size_t bytes, const void* data);
// The array pointers set after this read client memory again; pointers set while
// the buffer was bound keep reading it.
void unbindStreamBuffer();
// Gives the buffer back to GL (nothing without a context or a buffer).
void releaseStreamBuffer(const Engine& e, StreamBuffer& b);
// The offset as the pointer argument of gl*Pointer while a buffer is bound.
inline const void* bufferOffset(size_t offset) { return reinterpret_cast<const void*>(offset); }

// A framebuffer object without multisampling, edge × edge, with colour and depth and
// stencil: the scratch space of the screen effects' working passes (glow, bloom),
// which would otherwise draw into a corner of the multisampled back buffer and copy
// their pictures out of it, a resolve of every sample per copy.
struct ScratchTarget {
    uint32_t framebuffer = 0, colour = 0, depthStencil = 0;
    int edge = 0;
    int refusedEdge = 0;     // an edge the driver would not complete: not tried again
};

// Draws and reads go to the target (made, or remade at a new edge, as needed). False,
// with the window's framebuffer still bound, when the context has no framebuffer
// objects or the target cannot be completed: the passes then work in the back buffer.
bool bindScratchTarget(const Engine& e, ScratchTarget& t, int edge);
// Draws and reads go to the window again.
void unbindScratchTarget(const Engine& e);
void releaseScratchTarget(const Engine& e, ScratchTarget& t);
