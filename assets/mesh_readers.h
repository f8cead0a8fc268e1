// Mesh files: the 3D Studio and Wavefront readers and the engine's own gfx file.
// Each reader fills an object's meshes and material groups. Every count, length and
// offset is checked against the bytes really present; bad input gives a clean failure
// (the object keeps what was read safely, or no meshes), never a read past a buffer.
// The *Buffer forms parse bytes in memory: with no GL context they skip textures,
// which is how the unit tests and fuzzers drive them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct Engine;
struct cObject;

// 3DS. False only when the data does not start with the main chunk (0x4D4D); the
// file is closed by the reader. Ends with computeNormals.
bool load3dsFile(Engine& e, cObject& obj, FILE* file);
bool load3dsBuffer(Engine& e, cObject& obj, const uint8_t* data, size_t size);

// OBJ. False only when the file cannot be opened. Ends with computeNormals.
bool loadObjFile(Engine& e, cObject& obj, const std::string& path);
bool loadObjBuffer(Engine& e, cObject& obj, const char* text, size_t size);

// gfx. On false (missing, reserved byte set, truncated or inconsistent) the object
// is not changed, so the loader can fall back to the 3DS and OBJ files. A version-1 file gets normals computed and is rewritten
// as version 2 by readGfxFile, with a warning on the debug output.
bool readGfxFile(Engine& e, cObject& obj, const std::string& path);
// version receives the file's version byte when the data parsed.
bool readGfxBuffer(Engine& e, cObject& obj, const uint8_t* data, size_t size, int* version = nullptr);

// Writes the object's meshes as a version-2 file. The last three characters of the
// path become "gfx" first (so "box.3ds" writes "box.gfx").
bool writeGfxFile(const Engine& e, const cObject& obj, std::string& path);
// The bytes writeGfxFile writes.
std::vector<uint8_t> gfxBytes(const Engine& e, const cObject& obj);
