/*
 * Derives the six clip planes from the product of the current projection and modelview matrices,
 * so the planes are in the space that the modelview maps from. pointInFrustum rejects a point as
 * soon as one plane gives zero or less, so a point lying exactly on a plane counts as outside.
 */
#include "scene/frustum.h"

#include <GL/gl.h>

#include "core/engine.h"

void extractFrustum(Engine& e) {
    double proj[16], mv[16], clip[16];
    glGetDoublev(GL_PROJECTION_MATRIX, proj);
    glGetDoublev(GL_MODELVIEW_MATRIX, mv);
    // clip = proj × mv, column-major.
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            double s = 0;
            for (int k = 0; k < 4; ++k) s += proj[k * 4 + r] * mv[c * 4 + k];
            clip[c * 4 + r] = s;
        }
    auto row = [&](int r, int c) { return clip[c * 4 + r]; };
    // Fourth row plus and minus the first three: left/right, bottom/top, near/far.
    for (int i = 0; i < 3; ++i) {
        for (int c = 0; c < 4; ++c) {
            e.frustum[i * 2][c] = static_cast<float>(row(3, c) + row(i, c));
            e.frustum[i * 2 + 1][c] = static_cast<float>(row(3, c) - row(i, c));
        }
    }
}

bool pointInFrustum(const Engine& e, const float p[3]) {
    for (const auto& pl : e.frustum)
        if (pl[0] * p[0] + pl[1] * p[1] + pl[2] * p[2] + pl[3] <= 0) return false;
    return true;
}
