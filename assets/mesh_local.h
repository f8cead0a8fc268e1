// Shared by the mesh readers only: number scanning, polygon triangulation and the
// construction of meshes from gathered vertices.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "assets/mesh.h"
#include "assets/mesh_readers.h"

// Texture coordinates are indexed like vertices: a mesh keeps at least one pair per
// vertex, the ones the file did not supply being zero.
void setTexCoords(cMesh& mesh, const float* uv, int32_t count);

using FloatArray = std::vector<float, UninitialisedAllocator<float>>;
using IndexArray = std::vector<int32_t, UninitialisedAllocator<int32_t>>;

// Vertices gathered from a file (any number of them) and material groups of
// triangles over them, before the 16-bit cut.
struct MeshBlock {
    struct Group {
        int32_t material = -1;           // the reader's material number; -1 none
        IndexArray faces;                // 3 per face, each index in [0, vertex count)
    };
    FloatArray vertices;                 // 3 per vertex
    FloatArray texCoords;                // 2 per vertex, or empty
    FloatArray normals;                  // 3 per vertex (zero: none given), or empty
    std::vector<Group> groups;
    std::string name;
};

// Appends the block as one mesh, or, above kMaxMeshVertices vertices, as several
// meshes that each fit 16-bit indices (each face goes whole to one of them; vertices
// shared across a cut are duplicated). Groups without faces are left out; every
// group made is listed in origins. Colours are the caller's.
void appendBlockMeshes(const MeshBlock& block, std::vector<cMesh>& meshes, std::vector<GroupMaterial>& origins);

// Cuts a polygon of n corners (positions p, 3 floats each) into n - 2 triangles of
// corner numbers, keeping its winding: ear clipping in the polygon's plane, so
// concave polygons come out right. Polygons that are degenerate, or too large for
// the quadratic clipping, are cut as fans.
void triangulatePolygon(const float* const* p, int n, std::vector<int>& out);

// ---- numbers as "%f" and "%d" read them, parsed in place ----

// scanf's white space, less the line feed that ends a statement.
inline bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }
inline bool isDigit(char c) { return c >= '0' && c <= '9'; }

inline void skipBlanks(const char*& p, const char* end) {
    while (p < end && isBlank(*p)) ++p;
}

// "%f", decimal only: hexadecimal floats, "inf", "nan" and values outside float's
// range do not parse.
inline bool scanFloat(const char*& p, const char* end, float& out) {
    skipBlanks(p, end);
    const char* s = p;
    bool negative = false;
    if (s < end && (*s == '+' || *s == '-')) negative = *s++ == '-';
    // from_chars alone would also take "inf" and "nan".
    if (s == end || !(isDigit(*s) || (*s == '.' && s + 1 < end && isDigit(s[1])))) return false;
    float v;
    auto [next, ec] = std::from_chars(s, end, v, std::chars_format::general);
    if (ec != std::errc()) return false;
    out = negative ? -v : v;
    p = next;
    return true;
}

// "%d"; values outside int32 saturate.
inline bool scanInt(const char*& p, const char* end, int32_t& out) {
    skipBlanks(p, end);
    const char* s = p;
    bool negative = false;
    if (s < end && (*s == '+' || *s == '-')) negative = *s++ == '-';
    if (s == end || !isDigit(*s)) return false;
    int64_t v = 0;
    for (; s < end && isDigit(*s); ++s)
        if (v <= INT32_MAX) v = v * 10 + (*s - '0');
    if (negative) v = -v;
    out = static_cast<int32_t>(v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : v);
    p = s;
    return true;
}

// Text encodings other tools write: a UTF-8 byte-order mark is dropped, UTF-16 (with
// its mark) becomes 8-bit text (characters above 255 become '?'), and lines ending
// in a backslash are joined with the next. Returns false when the text can be read
// as it is; otherwise out holds the text to read.
bool normaliseText(const char* text, size_t size, std::string& out);
