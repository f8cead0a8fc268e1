// The texture table: 255 slots that every part of the engine refers to by index
// (0 = no texture), image loading into power-of-two RGB(A) buffers, uploads with
// the global filter mode, render textures, emboss pairs and material companions.
// Everything that touches GL runs on the render thread; without a context the
// operations that would create a texture return 0 (or false) and change nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "core/texture_slot.h"

struct Engine;
struct cMaterial;

// Asset kinds found by detectAssetKind for the script's "load".
enum AssetKind : int {
    kAssetMesh = 0, kAssetImage = 1, kAssetArbVertex = 2, kAssetArbFragment = 3,
    kAssetGlslFragment = 4, kAssetGlslVertex = 5, kAssetNone = 6
};

// ---- images (assets/image.cpp) ----

// Loads an image file (the path, then ".jpg", then ".png" appended; each name also
// found case-insensitively) into a buffer of width × height × components bytes,
// rows bottom-up, RGB(A) order, sides powers of two from 64 to 4096 (and at most
// maxSize when it is positive). Components are 1 (raw palette indices or grey), 3
// or 4; other pixel layouts are converted to 24/32-bit first. Only the formats of
// assets/image_check.h are read, and pictures of more than 2^26 pixels are refused
// before decoding. Null on failure; why (when given) then names the file and the
// reason, and stays empty when no file was found.
std::unique_ptr<uint8_t[]> loadImage(const std::string& path, int maxSize, int& width, int& height,
                                     int& components, std::string* why = nullptr);
// loadImage of a picture held in memory (a mesh file's embedded image, the font the
// program carries), through the same header checks; why, when given, says the reason
// of a refusal.
std::unique_ptr<uint8_t[]> loadImageBytes(const uint8_t* data, size_t size, int maxSize, int& width, int& height,
                                          int& components, std::string* why = nullptr);
// loadImage of "<data folder><name>" at the engine's maximum texture size; a file
// that is there but refused or undecodable is reported once per name.
std::unique_ptr<uint8_t[]> loadImageReported(Engine& e, const std::string& name, int& width, int& height,
                                             int& components);
// True when path, path.jpg or path.png is there to be read.
bool imageFileExists(const std::string& path);
// The power-of-two rule: the size an image of width × height is loaded at.
void imageSizeFor(int width, int height, int maxSize, int& outWidth, int& outHeight);

// ---- the table ----

// The font's slot. Identifier 0 means "no texture" everywhere, so no load, render
// texture, pair or cube map ever takes it: every texture a script or an element is
// given is 1 or more. Name lookups pass it by, so a script's load("font") gets a
// slot of its own.
constexpr int kFontSlot = 0;

// Slot holding this lookup name (case-sensitive), or -1 (the font's slot is never
// found by name).
int findTexture(const Engine& e, const char* name);
// Identifier of the texture for name (loaded from the data folder on first request;
// a later request returns the same slot whatever its wrap). 0 on failure.
int16_t loadTexture(Engine& e, const char* name, int wrap);
// Loads the named image into one given free slot, without looking the name up first
// (the skybox needs its six faces side by side). False when it could not.
bool loadTextureInto(Engine& e, int slot, const char* name, int wrap);
// An image held in memory into one given free slot under a lookup name (the font the
// program carries). False when it could not.
bool loadTextureFromMemory(Engine& e, int slot, const char* name, const uint8_t* bytes, size_t size, int wrap);
// The lowest slot a new texture may take (never kFontSlot), or -1 when all are taken.
int lowestFreeSlot(const Engine& e);
// Uploads into the bound texture object with the engine's filter mode; width and
// height become what was uploaded (the maximum texture size caps both).
void uploadTexture(Engine& e, const uint8_t* pixels, int components, int format, int& width,
                   int& height, int target);
// "tfilter": filter mode 0..6 for later uploads (other values act as 2).
void setTextureFilter(Engine& e, int mode);
int16_t createRenderTexture(Engine& e, const uint8_t* pixels, int width, int height, int wrap);
// Re-creates slot as a square RGB render target (a cube map when cube) sized to
// the window. On failure the slot is left free and false returned.
bool rebuildRenderTexture(Engine& e, int& slot, bool cube);
// Half-intensity image and its inverse in two consecutive slots s, s + 1; returns s.
int16_t loadEmbossPair(Engine& e, const char* name);
// Fills the texture slots of one material from its map's base name and the
// companions base_LITE, _ENV, _NORMAL, _SPECULAR, _BUMP. A base name that would
// leave the data folder (see isConfinedName) loads nothing. Returns what the owner
// must know: kMapsTransparent (the base has alpha), kMapsNormal (a normal map is on).
enum MaterialMaps : int { kMapsTransparent = 1, kMapsNormal = 2 };
int loadMaterialMaps(Engine& e, cMaterial& mat, const char* baseName);
// A texture from a picture in memory (assets/texture_embedded.cpp), recorded under
// the lookup name (a later request for the name returns the same slot). 0 when the
// picture is refused (reported once per name) or the table is full.
int16_t loadEmbeddedTexture(Engine& e, const char* name, const uint8_t* data, size_t size, int wrap);
// "swaptex": exchanges lookup names and component counts of two occupied slots.
void swapTextureNames(Engine& e, int a, int b);
// Marks a slot occupied by a texture object of that size and lookup name.
void recordSlot(TextureSlot& t, uint32_t glName, int components, int width, int height, const char* name);
void deleteTexture(Engine& e, int slot);
void deleteAllTextures(Engine& e);
// Largest of 64, 128 … 4096 that is ≤ n; 64 below 64.
int floorPowerOfTwo(int n);
// Smallest of 64 … 4096 that is ≥ size, capped at the driver's GL_MAX_TEXTURE_SIZE
// (maxSize in the second form). False when it does not fit; above 4096 size is unchanged.
bool fitTextureSize(int& size);
bool fitTextureSize(int& size, int maxSize);
int detectAssetKind(const std::string& dataFolder, const char* name);

// True when a name taken from a file stays inside the data folder: no path
// separator and no "..".
bool isConfinedName(const char* name);
