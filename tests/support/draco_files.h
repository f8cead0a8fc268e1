// Draco-compressed glTF primitives made with the Draco library's own encoder (for
// the reader's tests and the fuzzing seeds). The glTF accessors must repeat the
// counts the stream decodes to, which the encoder may change (Edgebreaker reorders
// and splits points), so the stream is decoded here once to learn them, as a
// writer of such files does.
#pragma once

#include <draco/compression/decode.h>
#include <draco/compression/encode.h>
#include <draco/mesh/mesh.h>

#include <string>
#include <vector>

#include "tests/support/mesh_files.h"

struct DracoStream {
    Bytes bytes;
    uint32_t points = 0, faces = 0;
    int position = -1, normal = -1, texcoord = -1;   // the attributes' unique ids
};

// The unit square from (0, 0, 0) to (1, 1, 0) as two triangles, normals +z and
// texture coordinates (x, 1 - y) as glTF writes them; with coordinates false it
// has positions and normals only. quantization: bits per position component, 0 for
// the exact floats.
inline DracoStream dracoSquare(bool edgebreaker, int quantization = 0, bool coordinates = true) {
    draco::Mesh mesh;
    mesh.set_num_points(4);
    mesh.AddFace({draco::PointIndex(0), draco::PointIndex(1), draco::PointIndex(2)});
    mesh.AddFace({draco::PointIndex(0), draco::PointIndex(2), draco::PointIndex(3)});
    const float xy[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    auto add = [&](draco::GeometryAttribute::Type type, int n, auto value) {
        draco::GeometryAttribute a;
        a.Init(type, nullptr, static_cast<int8_t>(n), draco::DT_FLOAT32, false, 4 * n, 0);
        const int id = mesh.AddAttribute(a, true, 4);
        for (int p = 0; p < 4; ++p) {
            const std::vector<float> v = value(xy[p][0], xy[p][1]);
            mesh.attribute(id)->SetAttributeValue(draco::AttributeValueIndex(p), v.data());
        }
    };
    add(draco::GeometryAttribute::POSITION, 3, [](float x, float y) { return std::vector<float>{x, y, 0}; });
    add(draco::GeometryAttribute::NORMAL, 3, [](float, float) { return std::vector<float>{0, 0, 1}; });
    if (coordinates) add(draco::GeometryAttribute::TEX_COORD, 2, [](float x, float y) { return std::vector<float>{x, 1 - y}; });

    draco::Encoder encoder;
    encoder.SetEncodingMethod(edgebreaker ? draco::MESH_EDGEBREAKER_ENCODING : draco::MESH_SEQUENTIAL_ENCODING);
    if (quantization) encoder.SetAttributeQuantization(draco::GeometryAttribute::POSITION, quantization);
    draco::EncoderBuffer buffer;
    DracoStream s;
    if (!encoder.EncodeMeshToBuffer(mesh, &buffer).ok()) return s;
    s.bytes.assign(buffer.data(), buffer.data() + buffer.size());

    draco::DecoderBuffer in;
    in.Init(buffer.data(), buffer.size());
    draco::Decoder decoder;
    auto decoded = decoder.DecodeMeshFromBuffer(&in);
    if (!decoded.ok()) return DracoStream{};
    const draco::Mesh& m = *decoded.value();
    s.points = m.num_points();
    s.faces = m.num_faces();
    auto id = [&](draco::GeometryAttribute::Type t) {
        const draco::PointAttribute* a = m.GetNamedAttribute(t);
        return a ? static_cast<int>(a->unique_id()) : -1;
    };
    s.position = id(draco::GeometryAttribute::POSITION);
    s.normal = id(draco::GeometryAttribute::NORMAL);
    s.texcoord = id(draco::GeometryAttribute::TEX_COORD);
    return s;
}

// A GLB file of one node, one mesh and one Draco primitive over the stream (in the
// binary chunk), its accessors giving the stream's counts.
inline std::string dracoJson(const DracoStream& s, const std::string& node = R"({"mesh":0})") {
    const std::string points = std::to_string(s.points);
    std::string attributes = R"("POSITION":0,"NORMAL":1)", mapped = R"("POSITION":)" + std::to_string(s.position) +
                                                                    R"(,"NORMAL":)" + std::to_string(s.normal);
    if (s.texcoord >= 0) {
        attributes += R"(,"TEXCOORD_0":2)";
        mapped += R"(,"TEXCOORD_0":)" + std::to_string(s.texcoord);
    }
    return R"({"asset":{"version":"2.0"},"extensionsUsed":["KHR_draco_mesh_compression"],)"
           R"("extensionsRequired":["KHR_draco_mesh_compression"],"nodes":[)" + node + R"(],)"
           R"("meshes":[{"primitives":[{"attributes":{)" + attributes + R"(},"indices":3,)"
           R"("extensions":{"KHR_draco_mesh_compression":{"bufferView":0,"attributes":{)" + mapped + R"(}}}}]}],)"
           R"("buffers":[{"byteLength":)" + std::to_string(s.bytes.size()) + R"(}],)"
           R"("bufferViews":[{"buffer":0,"byteLength":)" + std::to_string(s.bytes.size()) + R"(}],)"
           R"("accessors":[{"componentType":5126,"count":)" + points + R"(,"type":"VEC3"},)"
           R"({"componentType":5126,"count":)" + points + R"(,"type":"VEC3"},)"
           R"({"componentType":5126,"count":)" + points + R"(,"type":"VEC2"},)"
           R"({"componentType":5123,"count":)" + std::to_string(3 * s.faces) + R"(,"type":"SCALAR"}]})";
}
