// Six-face image sets: one cube-map texture (the scene's environment, or an
// object's own reflections) or six 2D textures in consecutive slots (the skybox).
#pragma once

#include <cstdint>

struct Engine;

// Loads "<name>_right", "_left", "_top", "_bottom", "_back", "_front" into a new
// cube-map slot (each call takes a new slot). With makeEnvironment set it becomes
// the engine's environment cube map. 0 when any face is missing or cube maps are
// off or unsupported.
int16_t loadCubeMap(Engine& e, const char* name, bool makeEnvironment);
// Loads "<name>_top", "_bottom", "_left", "_right", "_back", "_front" into six
// consecutive slots from slot 1 up; returns the first ("_top"), 0 when no six free
// slots in a row exist or the top face is missing (then nothing is loaded; a missing
// later face leaves its slot free).
int16_t loadSkyboxFaces(Engine& e, const char* name);
// The skybox face suffixes in slot order.
extern const char* const kSkyboxSuffixes[6];
// In place: reverse the pixels of every row (1, 3 or 4 bytes per pixel), or
// exchange the rows top to bottom.
void mirrorRows(uint8_t* pixels, int width, int height, int components);
void flipRows(uint8_t* pixels, int width, int height, int components);
