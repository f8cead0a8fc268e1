// Geometry work on an object's data: placement with world corners, bounds, face and
// vertex normals, tangent frames, destructive scaling and the front-face switch. All
// of it runs on the CPU, so it needs no GL context (the readers' fuzzers use it too).
#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif
#include <cstring>
#include <vector>

#include "core/engine.h"
#include "scene/object.h"

namespace {

void transformCorners(const std::array<float, 16>& m, const Corners& in, Corners& out) {
    for (int i = 0; i < 8; ++i) {
        const Vec3& p = in[i];
        for (int k = 0; k < 3; ++k) out[i][k] = m[k] * p[0] + m[4 + k] * p[1] + m[8 + k] * p[2] + m[12 + k];
    }
}

// Column-major m = m × r, with r a rotation of deg degrees about one axis
// (0 = x, 1 = y, 2 = z), as glRotatef multiplies it.
void rotateAxis(std::array<float, 16>& m, float deg, int axis) {
    if (deg == 0.0f) return;
    double rad = deg * M_PI / 180.0;
    float c = static_cast<float>(std::cos(rad)), s = static_cast<float>(std::sin(rad));
    int a = (axis + 1) % 3, b = (axis + 2) % 3;   // the two columns the rotation mixes
    for (int r = 0; r < 4; ++r) {
        float ca = m[a * 4 + r], cb = m[b * 4 + r];
        m[a * 4 + r] = ca * c + cb * s;
        m[b * 4 + r] = cb * c - ca * s;
    }
}

// Corner order shared with the debug box and picking: the four corners at the box's
// far z (maximum) first, then the four at minimum z.
void writeCorners(const Vec3& lo, const Vec3& hi, Corners& c) {
    c[0] = {lo[0], hi[1], hi[2]};
    c[1] = {hi[0], hi[1], hi[2]};
    c[2] = {hi[0], lo[1], hi[2]};
    c[3] = {lo[0], lo[1], hi[2]};
    c[4] = {lo[0], hi[1], lo[2]};
    c[5] = {hi[0], hi[1], lo[2]};
    c[6] = {hi[0], lo[1], lo[2]};
    c[7] = {lo[0], lo[1], lo[2]};
}

}  // namespace

void updateMatrix(cObject& obj) {
    // Translate, then rotate about x, y and z: the placement drawing applies too.
    std::array<float, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    m[12] = obj.position[0];
    m[13] = obj.position[1];
    m[14] = obj.position[2];
    rotateAxis(m, obj.rotation[0], 0);
    rotateAxis(m, obj.rotation[1], 1);
    rotateAxis(m, obj.rotation[2], 2);
    obj.matrix = m;
    transformCorners(obj.matrix, obj.localCorners, obj.worldCorners);
    for (int i = 0; i < obj.meshCount; ++i)
        transformCorners(obj.matrix, obj.meshes[i].localCorners, obj.meshes[i].worldCorners);
}

void computeBounds(cObject& obj) {
    Vec3 objLo{65535, 65535, 65535}, objHi{-65535, -65535, -65535};
    for (int i = 0; i < obj.meshCount; ++i) {
        cMesh& m = obj.meshes[i];
        Vec3 lo{65535, 65535, 65535}, hi{-65535, -65535, -65535};
        const float* v = m.vertices.get();
        for (int32_t j = 0; v && j < m.vertexCount; ++j) {
            for (int k = 0; k < 3; ++k) {
                lo[k] = std::min(lo[k], v[3 * j + k]);
                hi[k] = std::max(hi[k], v[3 * j + k]);
            }
        }
        // Truncated toward zero: the corners are whole numbers. Truncation keeps
        // the order, so the truncated extremes are the extremes truncated.
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::trunc(lo[k]);
            hi[k] = std::trunc(hi[k]);
        }
        writeCorners(lo, hi, m.localCorners);
        for (int k = 0; k < 3; ++k) {
            objLo[k] = std::min(objLo[k], lo[k]);
            objHi[k] = std::max(objHi[k], hi[k]);
        }
        writeCorners(objLo, objHi, obj.localCorners);
    }
}

namespace {

// Faces whose normals are made unit together (a multiple of four).
constexpr int32_t kFaceBatch = 64;

// Face normals (3 per face, each with its squared length given) made unit and
// turned by sign; a zero one stays zero. Four at a time where the processor has
// SSE: its root and division round as the one-at-a-time ones do.
void normaliseFaces(float* normals, const float* squares, int32_t count, float sign) {
    int32_t f = 0;
#if defined(__SSE__)
    const __m128 zero = _mm_setzero_ps(), signs = _mm_set1_ps(sign);
    for (; f + 4 <= count; f += 4) {
        const __m128 l2 = _mm_loadu_ps(squares + f);
        const __m128 positive = _mm_cmpgt_ps(l2, zero);
        // sign / sqrt(l2) where l2 > 0, else sign (the root of 0 is never divided by).
        const __m128 root = _mm_sqrt_ps(_mm_or_ps(_mm_and_ps(positive, l2), _mm_andnot_ps(positive, _mm_set1_ps(1.0f))));
        alignas(16) float scale[4];
        _mm_store_ps(scale, _mm_div_ps(signs, root));
        for (int k = 0; k < 4; ++k) {
            float* q = normals + 3 * (f + k);
            q[0] *= scale[k];
            q[1] *= scale[k];
            q[2] *= scale[k];
        }
    }
#endif
    for (; f < count; ++f) {
        const float l2 = squares[f];
        const float scale = l2 > 0.0f ? sign / std::sqrt(l2) : sign;
        float* q = normals + 3 * f;
        q[0] *= scale;
        q[1] *= scale;
        q[2] *= scale;
    }
}

}  // namespace

void computeNormals(cObject& obj) {
    const float sign = obj.frontFace == GL_CW ? -1.0f : 1.0f;
    std::vector<int32_t> uses;
    for (int i = 0; i < obj.meshCount; ++i) {
        cMesh& m = obj.meshes[i];
        const int32_t n = m.vertexCount;
        if (n <= 0 || !m.vertices) continue;
        if (!m.normals) m.normals = std::make_unique<float[]>(3 * static_cast<size_t>(n));
        float* vn = m.normals.get();
        const float* p = m.vertices.get();
        // Where the file gave every normal only the face normals are made.
        const float* given = m.givenNormals.get();
        bool allGiven = given != nullptr;
        for (int32_t j = 0; allGiven && j < n; ++j)
            allGiven = given[3 * j] != 0.0f || given[3 * j + 1] != 0.0f || given[3 * j + 2] != 0.0f;
        if (!allGiven) {
            std::fill(vn, vn + 3 * static_cast<size_t>(n), 0.0f);
            uses.assign(static_cast<size_t>(n), 0);
        }
        // Vertex normals are the mean of the normals of the faces using each vertex:
        // accumulated face by face, then divided, so the pass stays linear.
        for (int g = 0; g < m.materialCount; ++g) {
            cMaterial& mat = m.materials[g];
            if (mat.faceCount <= 0 || !mat.indices) continue;
            if (!mat.faceNormals) mat.faceNormals = std::make_unique<float[]>(3 * static_cast<size_t>(mat.faceCount));
            const uint16_t* const indices = mat.indices.get();
            float* const faceNormals = mat.faceNormals.get();
            // Cross products a few faces at a time, then made unit together.
            int32_t f = 0;
            while (f < mat.faceCount) {
                const int32_t batch = std::min<int32_t>(kFaceBatch, mat.faceCount - f);
                float squares[kFaceBatch];
                for (int32_t k = 0; k < batch; ++k) {
                    const uint16_t* idx = indices + 3 * (f + k);
                    float* fn = faceNormals + 3 * (f + k);
                    const uint16_t i0 = idx[0], i1 = idx[1], i2 = idx[2];
                    if (i0 >= n || i1 >= n || i2 >= n) {
                        fn[0] = fn[1] = fn[2] = 0.0f;
                        squares[k] = 0.0f;
                        continue;
                    }
                    const float* p0 = p + 3 * i0;
                    const float* p1 = p + 3 * i1;
                    const float* p2 = p + 3 * i2;
                    const float a0 = p1[0] - p0[0], a1 = p1[1] - p0[1], a2 = p1[2] - p0[2];
                    const float b0 = p2[0] - p0[0], b1 = p2[1] - p0[1], b2 = p2[2] - p0[2];
                    // (P1 - P0) x (P2 - P0) leaves a counter-clockwise front face.
                    const float c0 = a1 * b2 - a2 * b1, c1 = a2 * b0 - a0 * b2, c2 = a0 * b1 - a1 * b0;
                    fn[0] = c0;
                    fn[1] = c1;
                    fn[2] = c2;
                    squares[k] = c0 * c0 + c1 * c1 + c2 * c2;
                }
                normaliseFaces(faceNormals + 3 * f, squares, batch, sign);
                f += batch;
            }
            for (int32_t f = 0; !allGiven && f < mat.faceCount; ++f) {
                const uint16_t* idx = indices + 3 * f;
                const float* fn = faceNormals + 3 * f;
                if (idx[0] >= n || idx[1] >= n || idx[2] >= n) continue;
                // A corner repeated within the face counts the face once.
                for (int k = 0; k < 3; ++k) {
                    if ((k > 0 && idx[k] == idx[0]) || (k > 1 && idx[k] == idx[1])) continue;
                    float* out = vn + 3 * idx[k];
                    out[0] += fn[0];
                    out[1] += fn[1];
                    out[2] += fn[2];
                    ++uses[idx[k]];
                }
            }
        }
        // A vertex no face uses keeps a zero normal: it is never drawn.
        for (int32_t j = 0; !allGiven && j < n; ++j) {
            if (uses[j] > 1) {
                float inv = 1.0f / static_cast<float>(uses[j]);
                vn[3 * j] *= inv;
                vn[3 * j + 1] *= inv;
                vn[3 * j + 2] *= inv;
            }
        }
        // Normals the file gave win over computed ones (turned with the winding).
        if (given) {
            for (int32_t j = 0; j < n; ++j) {
                const float* g = given + 3 * j;
                if (g[0] == 0.0f && g[1] == 0.0f && g[2] == 0.0f) continue;
                vn[3 * j] = sign * g[0];
                vn[3 * j + 1] = sign * g[1];
                vn[3 * j + 2] = sign * g[2];
            }
        }
    }
    computeTangents(obj);
}

void computeTangents(cObject& obj) {
    // Only objects with a normal map carry the flag (set only while normal maps are on).
    if (!obj.bump) return;
    const bool cw = obj.frontFace == GL_CW;
    for (int i = 0; i < obj.meshCount; ++i) {
        cMesh& m = obj.meshes[i];
        const float* p = m.vertices.get();
        const float* uv = m.texCoords.get();
        const float* vn = m.normals.get();
        for (int g = 0; g < m.materialCount; ++g) {
            cMaterial& mat = m.materials[g];
            const size_t faces = mat.faceCount > 0 ? static_cast<size_t>(mat.faceCount) : 0;
            mat.tangents = std::make_unique<float[]>(9 * faces);
            mat.binormals = std::make_unique<float[]>(9 * faces);
            if (!p || !mat.indices) continue;
            for (size_t f = 0; f < faces; ++f) {
                const uint16_t* idx = &mat.indices[3 * f];
                if (idx[0] >= m.vertexCount || idx[1] >= m.vertexCount || idx[2] >= m.vertexCount) continue;
                for (int k = 0; k < 3; ++k) {
                    // a: the previous corner, c: the next one.
                    const int ia = idx[(k + 2) % 3], ik = idx[k], ic = idx[(k + 1) % 3];
                    auto u = [&](int v, int axis) {
                        return uv && v < m.texCoordCount ? uv[2 * v + axis] : 0.0f;
                    };
                    float t[3], b[3];
                    for (int x = 0; x < 3; ++x) {
                        float da = p[3 * ia + x] - p[3 * ik + x], dc = p[3 * ic + x] - p[3 * ik + x];
                        t[x] = da * (u(ic, 1) - u(ik, 1)) - dc * (u(ia, 1) - u(ik, 1));
                        b[x] = da * (u(ic, 0) - u(ik, 0)) - dc * (u(ia, 0) - u(ik, 0));
                    }
                    for (float* w : {t, b}) {
                        float len = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
                        if (len > 0.0f)
                            for (int x = 0; x < 3; ++x) w[x] /= len;
                    }
                    for (int x = 0; x < 3; ++x) {
                        t[x] = cw ? t[x] : -t[x];
                        b[x] = cw ? -b[x] : b[x];
                    }
                    // Keep the frame right-handed about the vertex normal.
                    const float* nk = vn ? vn + 3 * ik : nullptr;
                    if (nk) {
                        float tb[3] = {t[1] * b[2] - t[2] * b[1], t[2] * b[0] - t[0] * b[2], t[0] * b[1] - t[1] * b[0]};
                        if (nk[0] * tb[0] + nk[1] * tb[1] + nk[2] * tb[2] < 0.0f)
                            for (int x = 0; x < 3; ++x) {
                                t[x] = -t[x];
                                b[x] = -b[x];
                            }
                    }
                    memcpy(&mat.tangents[9 * f + 3 * k], t, sizeof t);
                    memcpy(&mat.binormals[9 * f + 3 * k], b, sizeof b);
                }
            }
        }
    }
}

void scaleVertices(cObject& obj, float sx, float sy, float sz) {
    for (int i = 0; i < obj.meshCount; ++i) {
        cMesh& m = obj.meshes[i];
        float* v = m.vertices.get();
        for (int32_t j = 0; v && j < m.vertexCount; ++j) {
            v[3 * j] *= sx;
            v[3 * j + 1] *= sy;
            v[3 * j + 2] *= sz;
        }
        // Given normals follow the surface: scaled by the inverse, made unit again.
        // A zero scale flattens the mesh; its normals are then computed.
        float* g = m.givenNormals.get();
        for (int32_t j = 0; g && j < m.vertexCount; ++j) {
            float* q = g + 3 * j;
            if (sx == 0.0f || sy == 0.0f || sz == 0.0f) {
                q[0] = q[1] = q[2] = 0.0f;
                continue;
            }
            q[0] /= sx;
            q[1] /= sy;
            q[2] /= sz;
            const float len = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2]);
            const float inv = len > 0.0f && std::isfinite(len) ? 1.0f / len : 0.0f;
            q[0] *= inv;
            q[1] *= inv;
            q[2] *= inv;
        }
    }
    computeBounds(obj);
    updateMatrix(obj);
    computeNormals(obj);
    obj.dirty = true;
}

void setCull(cObject& obj, int value) {
    if (value == 0 && obj.frontFace != GL_CCW) {
        obj.frontFace = GL_CCW;
        computeNormals(obj);
    } else if (value == 1 && obj.frontFace != GL_CW) {
        obj.frontFace = GL_CW;
        computeNormals(obj);
    } else {
        // Any other value, or the winding already set: draw both sides.
        obj.frustumTest = false;
        obj.frontFace = 2;
    }
}

