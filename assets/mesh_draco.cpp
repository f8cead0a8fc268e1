// Draco-compressed glTF primitives (KHR_draco_mesh_compression), decoded with the
// Draco library when the engine is built with it.
//
// Draco trusts the counts at the head of its stream: a few bytes can claim a billion
// faces or points, and the decoder allocates for them before it reads anything else.
// Its decoders are classes with overridable steps, so the two steps after which the
// counts are known are wrapped: before the connectivity is decoded its counts must be
// the ones the primitive's accessors gave (which the reader has already paid for
// with the bytes it read), and before the attribute values are decoded their number
// and width are capped. Everything is checked again on the decoded mesh before a
// value is copied out.
#include "assets/mesh_local.h"

#if VALDRIN_DRACO

#include <draco/compression/mesh/mesh_edgebreaker_decoder.h>
#include <draco/compression/mesh/mesh_sequential_decoder.h>
#include <draco/core/varint_decoding.h>
#include <draco/mesh/mesh.h>

namespace {

struct Expected {
    uint64_t points = 0;
    uint64_t indices = 0;
    std::string* why = nullptr;
};

bool refuse(const Expected& e, std::string why) {
    if (e.why->empty()) *e.why = std::move(why);
    return false;
}

// A count at the head of the connectivity: 32 bits before bitstream 2.0 (2.2 for
// the sequential coding), a varint after.
bool count(draco::DecoderBuffer& b, bool fixed, uint32_t& v) {
    return fixed ? b.Decode(&v) : draco::DecodeVarint(&v, &b);
}

template <typename Base, bool kEdgebreaker>
class Bounded : public Base {
public:
    explicit Bounded(const Expected& e) : expected(e) {}

protected:
    bool DecodeConnectivity() override { return countsFit() && Base::DecodeConnectivity(); }

    bool DecodeAllAttributes() override {
        const draco::PointCloud* pc = this->point_cloud();
        if (pc->num_points() != expected.points)
            return refuse(expected, "the Draco data holds " + std::to_string(pc->num_points()) +
                                        " points where POSITION says " + std::to_string(expected.points));
        if (pc->num_attributes() > kMaxDracoAttributes)
            return refuse(expected, "the Draco data has more than " + std::to_string(kMaxDracoAttributes) + " attributes");
        int64_t width = 0;
        for (int a = 0; a < pc->num_attributes(); ++a) width += pc->attribute(a)->byte_stride();
        if (width > kMaxDracoBytesPerPoint)
            return refuse(expected, "the Draco data holds " + std::to_string(width) + " bytes per point, more than " +
                                        std::to_string(kMaxDracoBytesPerPoint));
        return Base::DecodeAllAttributes();
    }

private:
    const Expected& expected;

    // Read from a copy of the stream: the decoder reads the same bytes again. Where
    // they cannot be read the decoder itself fails on them.
    bool countsFit() {
        draco::DecoderBuffer b = *this->buffer();
        const uint16_t version = this->bitstream_version();
        uint32_t faces = 0, points = 0;
        uint8_t attributeData = 0;
        if (kEdgebreaker) {
            // Its vertex count (at most three per triangle, which the decoder checks)
            // comes before the triangles; its points (vertices split at attribute
            // seams) are known after the connectivity.
            const bool fixed = version < DRACO_BITSTREAM_VERSION(2, 0);
            uint32_t vertices, added;
            if (version < DRACO_BITSTREAM_VERSION(2, 2) && !count(b, fixed, added)) return true;
            if (!count(b, fixed, vertices) || !count(b, fixed, faces) || !b.Decode(&attributeData)) return true;
        } else {
            const bool fixed = version < DRACO_BITSTREAM_VERSION(2, 2);
            if (!count(b, fixed, faces) || !count(b, fixed, points)) return true;
            if (points != expected.points)
                return refuse(expected, "the Draco data holds " + std::to_string(points) + " points where POSITION says " +
                                            std::to_string(expected.points));
        }
        if (3 * uint64_t(faces) != expected.indices)
            return refuse(expected, "the Draco data holds " + std::to_string(faces) + " triangles where the accessors say " +
                                        std::to_string(expected.indices) + " indices");
        // Each attribute with a connectivity of its own costs tables per corner.
        if (attributeData > kMaxDracoAttributes)
            return refuse(expected, "the Draco data has more than " + std::to_string(kMaxDracoAttributes) + " attributes");
        return true;
    }
};

template <typename Decoder>
bool run(Decoder& decoder, draco::DecoderBuffer& buffer, draco::Mesh& mesh, const Expected& e) {
    const draco::DecoderOptions options;
    const draco::Status status = decoder.Decode(options, &buffer, &mesh);
    if (status.ok()) return true;
    return refuse(e, std::string("the Draco data cannot be decoded (") + status.error_msg() + ")");
}

// The glTF component type a Draco value type is stored as; 0: none.
int gltfType(draco::DataType t) {
    switch (t) {
        case draco::DT_INT8: return 5120;
        case draco::DT_UINT8: return 5121;
        case draco::DT_INT16: return 5122;
        case draco::DT_UINT16: return 5123;
        case draco::DT_UINT32: return 5125;
        case draco::DT_FLOAT32: return 5126;
        default: return 0;
    }
}

}  // namespace

bool dracoAvailable() { return true; }

bool decodeDraco(const uint8_t* data, size_t size, uint64_t points, uint64_t indexCount, const DracoWanted* wanted,
                 int wantedCount, std::vector<uint32_t>& indices, std::string& why) {
    why.clear();
    const Expected e{points, indexCount, &why};
    draco::DecoderBuffer buffer;
    buffer.Init(reinterpret_cast<const char*>(data), size);
    draco::DecoderBuffer head = buffer;
    draco::DracoHeader header;
    if (!draco::PointCloudDecoder::DecodeHeader(&head, &header).ok()) return refuse(e, "the Draco data has no Draco header");
    if (header.encoder_type != draco::TRIANGULAR_MESH) return refuse(e, "the Draco data is not a triangle mesh");
    draco::Mesh mesh;
    if (header.encoder_method == draco::MESH_EDGEBREAKER_ENCODING) {
        Bounded<draco::MeshEdgebreakerDecoder, true> decoder(e);
        if (!run(decoder, buffer, mesh, e)) return false;
    } else if (header.encoder_method == draco::MESH_SEQUENTIAL_ENCODING) {
        Bounded<draco::MeshSequentialDecoder, false> decoder(e);
        if (!run(decoder, buffer, mesh, e)) return false;
    } else {
        return refuse(e, "the Draco data uses coding method " + std::to_string(header.encoder_method));
    }
    // The decoder's own checks stand between the counts it was given and these.
    if (mesh.num_points() != points || 3 * uint64_t(mesh.num_faces()) != indexCount)
        return refuse(e, "the Draco data decodes to other counts than its accessors say");
    indices.resize(indexCount);
    uint32_t high = 0;
    for (draco::FaceIndex f(0); f < mesh.num_faces(); ++f) {
        const draco::Mesh::Face& face = mesh.face(f);
        for (int k = 0; k < 3; ++k) {
            const uint32_t v = face[k].value();
            indices[3 * size_t(f.value()) + k] = v;
            high = std::max(high, v);
        }
    }
    if (indexCount && high >= points)
        return refuse(e, "an index (" + std::to_string(high) + ") lies outside its " + std::to_string(points) + " vertices");
    for (int w = 0; w < wantedCount; ++w) {
        const DracoWanted& want = wanted[w];
        const std::string name = want.what;
        const draco::PointAttribute* att = want.id <= UINT32_MAX ? mesh.GetAttributeByUniqueId(static_cast<uint32_t>(want.id)) : nullptr;
        if (!att) return refuse(e, "the Draco data has no attribute " + std::to_string(want.id) + " for " + name);
        const int type = gltfType(att->data_type());
        if (type == 0) return refuse(e, "the Draco attribute for " + name + " holds values glTF has no type for");
        if (att->num_components() < want.components) return refuse(e, "the Draco attribute for " + name + " has too few components");
        if (!att->is_mapping_identity() && att->indices_map_size() < points) return refuse(e, "the Draco attribute for " + name + " does not cover every point");
        const int cb = gltfComponentBytes(type);
        const size_t stride = static_cast<size_t>(att->byte_stride());
        for (uint32_t p = 0; p < points; ++p) {
            const draco::AttributeValueIndex v = att->mapped_index(draco::PointIndex(p));
            if (v.value() >= att->size()) return refuse(e, "the Draco attribute for " + name + " maps a point past its values");
            const uint8_t* q = att->GetAddress(v);
            float* out = want.out + size_t(p) * want.components;
            if (type == 5126 && stride >= 4 * size_t(want.components)) memcpy(out, q, 4 * size_t(want.components));
            else for (int k = 0; k < want.components; ++k) out[k] = gltfComponent(type, want.normalized, q + k * cb);
        }
    }
    return true;
}

#else

bool dracoAvailable() { return false; }

bool decodeDraco(const uint8_t*, size_t, uint64_t, uint64_t, const DracoWanted*, int, std::vector<uint32_t>&,
                 std::string& why) {
    why = "the engine was built without a Draco decoder";
    return false;
}

#endif
