// The view's projection and viewport, fog and the background colour (scene
// commands "fov", "clip", "camera", "size", "fogrange", "fogcolor", "color").
#pragma once

struct Engine;

// A field of view of 0 means 60 degrees; a near plane below 1 becomes 1.
void setProjection(Engine& e, float nearPlane, float farPlane, float fov);
// Width and height become the render size; negative values take the window's
// client area. The window itself is not resized.
void resizeViewport(Engine& e, float aspect, int width, int height);
// Re-applies the projection, switches fog on when its start and end differ, and
// sets the clear colour and stencil.
int applyFogAndClear(Engine& e);
// Background colour, also the fog colour.
void setClearColour(Engine& e, float r, float g, float b, float a);
// The quad (-1, 1), (1, 1), (1, -1), (-1, -1) at z 0 under identity projection and
// modelview: the whole viewport, clockwise on screen. Both matrices are restored.
void drawScreenQuad();
