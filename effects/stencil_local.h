// What the stencil passes (shadows, CSG) share: the stencil and colour-mask states
// the GL state cache does not hold, put back to what every other pass expects.
#pragma once

#include <GL/gl.h>

// Stencil test function and operations at their defaults, colour writes on.
inline void resetStencilStates() {
    glStencilFunc(GL_ALWAYS, 0, ~0u);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}
