/*
 * Keeps GL objects alive across frames. One is a stream vertex buffer whose storage is reallocated
 * only for a larger size. The other is a square scratch framebuffer with a colour and a packed
 * depth-stencil renderbuffer, rebuilt only when its edge changes. Bind calls return false when the
 * engine lacks the capability or a context, and the caller then falls back. Release calls delete
 * the GL names only while a context exists, but always reset the record to empty.
 */
#include "core/gl_buffers.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include "core/engine.h"
#include "core/gl_entry.h"

bool bindStreamBuffer(const Engine& e, StreamBuffer& b, size_t bytes) {
    if (!e.bufferObjects || !e.hasContext) return false;
    if (b.name == 0) {
        GLuint name = 0;
        ext.glGenBuffersARB(1, &name);
        // A zero name is treated as failure; the record stays empty, so the next call tries again.
        if (name == 0) return false;
        b.name = name;
        b.capacity = 0;
    }
    ext.glBindBufferARB(GL_ARRAY_BUFFER_ARB, b.name);
    // Storage only grows. Asking 4096 then 1024 bytes keeps the 4096-byte store; asking 8192 next
    // reallocates it with null data, so earlier contents are lost.
    if (bytes > b.capacity) {
        // Storage is made once per size: a frame only copies into it.
        ext.glBufferDataARB(GL_ARRAY_BUFFER_ARB, static_cast<GLsizeiptrARB>(bytes), nullptr, GL_STREAM_DRAW_ARB);
        b.capacity = bytes;
    }
    return true;
}

void writeStreamBuffer(size_t offset, size_t bytes, const void* data) {
    if (bytes == 0) return;
    ext.glBufferSubDataARB(GL_ARRAY_BUFFER_ARB, static_cast<GLintptrARB>(offset), static_cast<GLsizeiptrARB>(bytes),
                           data);
}

void unbindStreamBuffer() { ext.glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0); }

void releaseStreamBuffer(const Engine& e, StreamBuffer& b) {
    if (b.name != 0 && e.hasContext && ext.glDeleteBuffersARB) {
        GLuint name = b.name;
        ext.glDeleteBuffersARB(1, &name);
    }
    // The record is emptied even when nothing could be deleted, so no stale name survives a lost
    // context.
    b = StreamBuffer{};
}

void releaseScratchTarget(const Engine& e, ScratchTarget& t) {
    if (e.hasContext && e.framebufferObjects) {
        if (t.framebuffer) ext.glDeleteFramebuffers(1, &t.framebuffer);
        GLuint buffers[2] = {t.colour, t.depthStencil};
        for (GLuint b : buffers)
            if (b) ext.glDeleteRenderbuffers(1, &b);
    }
    t = ScratchTarget{};
}

bool bindScratchTarget(const Engine& e, ScratchTarget& t, int edge) {
    // An edge that once failed completeness is refused without building objects again; only the
    // last such edge is remembered.
    if (!e.framebufferObjects || !e.hasContext || edge <= 0 || edge == t.refusedEdge) return false;
    if (t.framebuffer != 0 && t.edge == edge) {
        ext.glBindFramebuffer(GL_FRAMEBUFFER, t.framebuffer);
        return true;
    }
    // A new edge, or no target yet: the old objects go before new ones are made.
    releaseScratchTarget(e, t);
    ext.glGenFramebuffers(1, &t.framebuffer);
    ext.glGenRenderbuffers(1, &t.colour);
    ext.glGenRenderbuffers(1, &t.depthStencil);
    ext.glBindFramebuffer(GL_FRAMEBUFFER, t.framebuffer);
    ext.glBindRenderbuffer(GL_RENDERBUFFER, t.colour);
    ext.glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, edge, edge);
    ext.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, t.colour);
    ext.glBindRenderbuffer(GL_RENDERBUFFER, t.depthStencil);
    ext.glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, edge, edge);
    ext.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.depthStencil);
    // One GL_DEPTH24_STENCIL8 renderbuffer serves both the depth and the stencil attachment
    // points.
    ext.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, t.depthStencil);
    ext.glBindRenderbuffer(GL_RENDERBUFFER, 0);
    t.edge = edge;
    if (ext.glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        // The window framebuffer is bound again before deletion, as the false return promises its
        // callers.
        unbindScratchTarget(e);
        releaseScratchTarget(e, t);
        t.refusedEdge = edge;
        return false;
    }
    return true;
}

void unbindScratchTarget(const Engine& e) {
    if (e.framebufferObjects && e.hasContext) ext.glBindFramebuffer(GL_FRAMEBUFFER, 0);
}
