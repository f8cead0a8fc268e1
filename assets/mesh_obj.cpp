// Wavefront OBJ reader. One statement per line, told apart by its first character;
// runs of vertex lines followed by face lines form blocks, each block one mesh.
//
// Numbers are parsed in place with the meaning of scanf's "%f" and "%d" for
// well-formed input, without a per-line sscanf: a 50 MB file is mostly numbers.
// Malformed input: a number that does not parse ends the statement, and the
// coordinates not read are 0 (the vertex is still added, so later indices keep their
// meaning); a face with fewer than its three corners read is dropped. Hexadecimal
// floats, "inf", "nan" and values outside float's range do not parse as numbers;
// integers outside int32 saturate (and then fall outside every block).
#include <charconv>
#include <cstring>
#include <string>
#include <vector>

#include "assets/mesh_local.h"
#include "assets/mesh_readers.h"

namespace {

// scanf's white space, less the line feed that ends the statement.
inline bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }
inline bool isDigit(char c) { return c >= '0' && c <= '9'; }

inline void skipBlanks(const char*& p, const char* end) {
    while (p < end && isBlank(*p)) ++p;
}

// "%f"
bool scanFloat(const char*& p, const char* end, float& out) {
    skipBlanks(p, end);
    const char* s = p;
    bool negative = false;
    if (s < end && (*s == '+' || *s == '-')) negative = *s++ == '-';
    // Decimal numbers only: from_chars alone would also take "inf" and "nan".
    if (s == end || !(isDigit(*s) || (*s == '.' && s + 1 < end && isDigit(s[1])))) return false;
    float v;
    auto [next, ec] = std::from_chars(s, end, v, std::chars_format::general);
    if (ec != std::errc()) return false;
    out = negative ? -v : v;
    p = next;
    return true;
}

// "%d"
bool scanInt(const char*& p, const char* end, int32_t& out) {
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

struct ObjReader {
    MeshBlock block;
    std::vector<int32_t> faces;   // 3 per face, as written in the file
    bool hasCoords = false;
    bool hasFaces = false;
    std::vector<cMesh> meshes;

    // Face indices become block-relative: the first face's first index becomes 0.
    // A face that then falls outside the block's vertices (it refers to an earlier
    // block, or the block does not start where its first face does) is dropped.
    void closeBlock() {
        const int64_t n = static_cast<int64_t>(block.vertices.size() / 3);
        if (n > 0) {
            const int64_t base = faces.empty() ? 0 : faces[0];
            block.faces.clear();
            block.faces.reserve(faces.size());
            for (size_t f = 0; f < faces.size(); f += 3) {
                int64_t a = faces[f] - base, b = faces[f + 1] - base, c = faces[f + 2] - base;
                if (a < 0 || a >= n || b < 0 || b >= n || c < 0 || c >= n) continue;
                block.faces.push_back(static_cast<int32_t>(a));
                block.faces.push_back(static_cast<int32_t>(b));
                block.faces.push_back(static_cast<int32_t>(c));
            }
            appendBlockMeshes(block, meshes);
        }
        // A block without vertices has nothing to draw and adds no mesh.
        block.vertices.clear();
        block.texCoords.clear();
        faces.clear();
        hasCoords = hasFaces = false;
    }

    void vertex(const char* p, const char* eol) {
        float xyz[3] = {0, 0, 0};
        for (float& v : xyz)
            if (!scanFloat(p, eol, v)) break;
        block.vertices.insert(block.vertices.end(), xyz, xyz + 3);
    }

    void texCoord(const char* p, const char* eol) {
        float uv[2] = {0, 0};
        for (float& v : uv)
            if (!scanFloat(p, eol, v)) break;
        block.texCoords.insert(block.texCoords.end(), uv, uv + 2);
        hasCoords = true;
    }

    // "%d/%d %d/%d %d/%d" in a block with coordinates, else "%d %d %d"; corners
    // after the third are not read.
    void face(const char* p, const char* eol) {
        hasFaces = true;
        int32_t abc[3];
        for (int32_t& v : abc) {
            if (!scanInt(p, eol, v)) return;
            if (hasCoords) {
                int32_t unused;
                if (p == eol || *p != '/') return;
                ++p;
                if (!scanInt(p, eol, unused)) return;
            }
        }
        faces.insert(faces.end(), abc, abc + 3);
    }

    void parse(const char* text, size_t size) {
        const char* p = text;
        const char* end = text + size;
        while (p < end) {
            const char* eol = static_cast<const char*>(memchr(p, '\n', static_cast<size_t>(end - p)));
            if (!eol) eol = end;
            if (*p == 'v') {
                if (hasFaces) closeBlock();
                char next = p + 1 < eol ? p[1] : '\n';
                if (next == ' ' || next == '\t') vertex(p + 1, eol);
                else if (next == 't') texCoord(p + 2, eol);
                // vn, vp and the like are not used
            } else if (*p == 'f') {
                face(p + 1, eol);
            }
            p = eol < end ? eol + 1 : end;
        }
        closeBlock();
    }
};

}  // namespace

void parseObj(const char* text, size_t size, std::vector<cMesh>& meshes) {
    ObjReader r;
    r.parse(text, size);
    for (cMesh& m : r.meshes) {
        cMaterial& g = m.materials[0];
        g.ambient = {1, 1, 1, 1};
        g.diffuse = {0, 0, 0, 1};
        g.specular = {0, 0, 0, 1};
        g.shininess = 0.0f;
    }
    for (cMesh& m : r.meshes) meshes.push_back(std::move(m));
}
