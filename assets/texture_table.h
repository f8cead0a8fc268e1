// The texture table: 255 slots that every part of the engine refers to by index
// (0 = no texture), image loading into power-of-two RGB(A) buffers, uploads with
// the global filter mode, render textures, emboss pairs and material companions.
#pragma once

#include <cstdint>
#include <string>

constexpr int kTextureSlots = 255;

struct TextureSlot {
    uint32_t glName = 0;       // OpenGL texture object; 0 = none
    char name[255] = {};       // lookup name, without folder or extension
    uint8_t components = 0;    // bytes per uploaded pixel: 1, 3 or 4
    uint8_t inUse = 0;
    int16_t height = 0;
    int16_t width = 0;
};

struct Engine;
struct cObject;

// Asset kinds found by detectAssetKind for the script's "load".
enum AssetKind : int {
    kAssetMesh = 0, kAssetImage = 1, kAssetArbVertex = 2, kAssetArbFragment = 3,
    kAssetGlslFragment = 4, kAssetGlslVertex = 5, kAssetNone = 6
};

// Loads an image file (the path, then ".jpg", then ".png" appended) into a new
// buffer of width × height × components bytes, rows bottom-up, RGB(A) order.
// Returns null on failure; the caller frees the buffer with delete[].
uint8_t* loadImage(const std::string& path, int& width, int& height, int& components);

int findTexture(const Engine& e, const char* name);
int16_t loadTexture(Engine& e, const char* name, int wrap);
void uploadTexture(Engine& e, const uint8_t* pixels, int components, int format, int& width,
                   int& height, int target);
void setTextureFilter(Engine& e, int mode);
int16_t createRenderTexture(Engine& e, const uint8_t* pixels, int width, int height, int wrap);
bool rebuildRenderTexture(Engine& e, int& slot, bool cube);
int16_t loadEmbossPair(Engine& e, const char* name);
void loadMaterialTextures(Engine& e, cObject& obj, int mesh, int material, const char* baseName);
void swapTextureNames(Engine& e, int a, int b);
void deleteTexture(Engine& e, int slot);
void deleteAllTextures(Engine& e);
int floorPowerOfTwo(int n);
bool fitTextureSize(int& size);
int detectAssetKind(const std::string& dataFolder, const char* name);

// True when a name taken from a file stays inside the data folder: no path
// separator and no "..".
bool isConfinedName(const char* name);
