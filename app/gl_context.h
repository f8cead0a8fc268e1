// The window and its OpenGL context, the extension entry points and capability
// switches, and the three view services: projection, viewport and fog/clear.
#pragma once

#include <string>

struct Engine;

bool createWindowAndContext(Engine& e, int left, int top, int width, int height, bool visible = true);
int loadExtensions(Engine& e);
// The capability decisions of loadExtensions over given extension strings, so they
// can be checked on any driver: glExtensions is GL_EXTENSIONS, platformExtensions
// the window system's, maxTextureSize the driver's GL_MAX_TEXTURE_SIZE.
void applyCapabilities(Engine& e, const char* glExtensions, const char* platformExtensions,
                       int maxTextureSize);
void setProjection(Engine& e, float nearPlane, float farPlane, float fov);
void resizeViewport(Engine& e, float aspect, int width, int height);
int applyFogAndClear(Engine& e);
void setClearColour(Engine& e, float r, float g, float b, float a);
void markAllDirty(Engine& e);
// Releases the context and closes the window (last step of shutdown).
void destroyWindowAndContext(Engine& e);
