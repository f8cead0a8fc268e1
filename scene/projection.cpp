// Projection, viewport, fog and the background colour.
#include "scene/projection.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include "core/engine.h"
#include "platform/platform.h"
#include "scene/camera.h"

// The values are stored even without a GL context, for resizeViewport and applyFogAndClear to
// apply later; everything is marked dirty either way.
void setProjection(Engine& e, float nearPlane, float farPlane, float fov) {
    e.fov = fov == 0.0f ? 60.0f : fov;
    e.nearPlane = nearPlane < 1.0f ? 1.0f : nearPlane;
    e.farPlane = farPlane;
    if (e.hasContext) {
        // A minimised window has no height: keep a usable aspect.
        float h = e.height > 0 ? float(e.height) : 1.0f;
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluPerspective(e.fov, float(e.width) / h, e.nearPlane, e.farPlane);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }
    markAllDirty(e);
}

void resizeViewport(Engine& e, float aspect, int width, int height) {
    if (!e.hasContext) return;
    platform::makeContextCurrent();
    // Both sizes must be non-negative to be taken; otherwise the window's client area is read, and
    // without a window the previous size stays.
    if (width >= 0 && height >= 0) {
        e.width = static_cast<int16_t>(width);
        e.height = static_cast<int16_t>(height);
    } else if (platform::windowExists()) {
        int w, h;
        platform::clientSize(w, h);
        e.width = static_cast<int16_t>(w);
        e.height = static_cast<int16_t>(h);
    }
    glViewport(0, 0, e.width, e.height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    float h = e.height > 0 ? float(e.height) : 1.0f;
    // An aspect of 0 derives it from the render size; a zero height counts as 1, so 1024 by 0
    // gives 1024.
    gluPerspective(e.fov, aspect != 0.0f ? aspect : float(e.width) / h, e.nearPlane, e.farPlane);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    GLint vp[4];
    // The viewport is read back from GL into e.viewport.
    glGetIntegerv(GL_VIEWPORT, vp);
    for (int i = 0; i < 4; ++i) e.viewport[i] = vp[i];
    markAllDirty(e);
}

int applyFogAndClear(Engine& e) {
    setProjection(e, e.nearPlane, e.farPlane, e.fov);
    // Fog depends only on the range: start 10 and end 10 leave it off, whatever the colour.
    e.fogActive = e.fogStart != e.fogEnd;
    if (e.hasContext) {
        if (e.fogActive) {
            GLfloat colour[4] = {e.clearColour[0], e.clearColour[1], e.clearColour[2], 0};
            glFogi(GL_FOG_MODE, GL_LINEAR);
            glFogf(GL_FOG_START, e.fogStart);
            glFogf(GL_FOG_END, e.fogEnd);
            glFogf(GL_FOG_DENSITY, 0.035f);
            glFogfv(GL_FOG_COLOR, colour);
            glHint(GL_FOG_HINT, GL_DONT_CARE);
        }
        // The switch is set in both cases, so an empty range turns fog off again.
        setSwitch(e.gl, kGlFog, e.fogActive);
        glClearColor(e.clearColour[0], e.clearColour[1], e.clearColour[2], 0);
        glClearStencil(0);
    }
    return 1;
}

void setClearColour(Engine& e, float r, float g, float b, float a) {
    e.clearColour = {r, g, b, a};
    if (e.hasContext) {
        glDrawBuffer(GL_BACK);
        glClearColor(r, g, b, a);
    }
    // With fog on, the fog colour follows, and the clear colour is re-applied with alpha 0 instead
    // of a.
    if (e.fogActive) applyFogAndClear(e);
}

// Ends with the modelview matrix current, whichever mode was current on entry.
void drawScreenQuad() {
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glBegin(GL_QUADS);
    glVertex3f(-1, 1, 0);
    glVertex3f(1, 1, 0);
    glVertex3f(1, -1, 0);
    glVertex3f(-1, -1, 0);
    glEnd();
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}
