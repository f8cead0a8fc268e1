// GL capabilities: the extension entry points (core/gl_entry.h), fetched once after
// the context exists, and the switches of the engine record they decide.
#pragma once

struct Engine;

// Fetches the entry points and decides the capability switches; one diagnostic line
// per decision. The context must be current.
int loadExtensions(Engine& e);
// The capability decisions of loadExtensions over given extension strings, so they
// can be checked on any driver: glExtensions is GL_EXTENSIONS, platformExtensions
// the window system's, maxTextureSize the driver's GL_MAX_TEXTURE_SIZE.
// renderer and version are GL_RENDERER and GL_VERSION.
void applyCapabilities(Engine& e, const char* glExtensions, const char* platformExtensions,
                       int maxTextureSize, const char* renderer = "", const char* version = "");
// True for a driver whose anisotropic sampler can stall a frame for minutes:
// llvmpipe before Mesa 25.1 walks the whole footprint of a sample whose footprint
// degenerates, without a bound. Anisotropic filtering stays off there.
bool anisotropyStalls(const char* renderer, const char* version);
// The swap-control extension the platform's swap-interval call uses, from the window
// system's extension string: the EXT, MESA or SGI variant, the first present in that
// order; null when there is none.
const char* swapControlExtension(const char* platformExtensions);
