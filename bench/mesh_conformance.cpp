// Mesh conformance: every OBJ, 3DS and glTF file of a folder tree (Debian's
// assimp-testmodels by default) read by our readers and by assimp, compared by the
// triangle count after triangulation and the bounding box of all vertices placed
// by their nodes. Prints one row per file and "N of M agree". A file assimp refuses
// agrees when we refuse it too, with a diagnostic and without crashing.
//
//   bench_mesh_conformance [folder]   (default: the installed assimp-testmodels)
//
// assimp is a benchmark-only peer: this program is not part of the engine.
#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/engine.h"
#include "assets/mesh_readers.h"
#include "scene/object.h"

namespace fs = std::filesystem;

namespace {

struct Reading {
    bool ok = false;          // read with at least one triangle
    bool said = false;        // a refusal came with a diagnostic
    long triangles = 0;
    double lo[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL}, hi[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    std::string why;
    void add(const float* p) {
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], double(p[k]));
            hi[k] = std::max(hi[k], double(p[k]));
        }
    }
};

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return s;
}

Reading ours(const fs::path& file) {
    Reading r;
    Engine e;
    e.dataFolder = file.parent_path().string() + "/";
    cObject obj;
    std::string path = file.string();
    // The loader goes by the extension as the engine names it.
    const std::string ext = lower(file.extension().string());
    const fs::path named = file.parent_path() / (file.stem().string() + ext);
    const bool loaded = loadMeshFile(e, obj, fs::exists(named) ? named.string() : path);
    if (!loaded && (ext == ".gltf" || ext == ".glb")) {
        std::vector<uint8_t> bytes;
        if (FILE* f = fopen(path.c_str(), "rb")) {
            readWholeFile(f, bytes);
            fclose(f);
        }
        cObject spare;
        loadGltfBuffer(e, spare, bytes.data(), bytes.size(), path, &r.why);
    }
    // 3D Studio files are z-up; assimp turns them y-up.
    const bool zUp = ext == ".3ds";
    // Vertices no triangle uses do not count, as in assimp's box of placed vertices.
    for (int i = 0; i < obj.meshCount; ++i) {
        const cMesh& m = obj.meshes[i];
        for (int g = 0; g < m.materialCount; ++g) {
            const cMaterial& mat = m.materials[g];
            r.triangles += mat.faceCount;
            for (int k = 0; k < 3 * mat.faceCount; ++k) {
                const float* p = &m.vertices[3 * mat.indices[k]];
                const float turned[3] = {p[0], p[2], -p[1]};
                r.add(zUp ? turned : p);
            }
        }
    }
    r.ok = loaded && r.triangles > 0;
    r.said = !e.reported.names.empty();
    if (!r.ok && r.why.empty()) r.why = loaded ? "no triangles" : "refused";
    return r;
}

Reading theirs(const fs::path& file) {
    Reading r;
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(file.string(), aiProcess_Triangulate | aiProcess_PreTransformVertices);
    if (!scene) {
        r.why = importer.GetErrorString();
        return r;
    }
    for (unsigned i = 0; i < scene->mNumMeshes; ++i) {
        const aiMesh* m = scene->mMeshes[i];
        for (unsigned f = 0; f < m->mNumFaces; ++f) {
            if (m->mFaces[f].mNumIndices != 3) continue;
            ++r.triangles;
            for (int k = 0; k < 3; ++k) {
                const aiVector3D& v = m->mVertices[m->mFaces[f].mIndices[k]];
                const float p[3] = {v.x, v.y, v.z};
                r.add(p);
            }
        }
    }
    r.ok = r.triangles > 0;
    if (!r.ok) r.why = "no triangles";
    return r;
}

bool sameBox(const Reading& a, const Reading& b) {
    double diag = 0;
    for (int k = 0; k < 3; ++k) diag = std::max(diag, b.hi[k] - b.lo[k]);
    const double tol = std::max(1e-4, 1e-4 * diag);
    for (int k = 0; k < 3; ++k)
        if (std::fabs(a.lo[k] - b.lo[k]) > tol || std::fabs(a.hi[k] - b.hi[k]) > tol) return false;
    return true;
}

std::string box(const Reading& r) {
    char s[160];
    snprintf(s, sizeof s, "(%.3g %.3g %.3g)-(%.3g %.3g %.3g)", r.lo[0], r.lo[1], r.lo[2], r.hi[0], r.hi[1], r.hi[2]);
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    fs::path root = argc > 1 ? argv[1] : "";
    if (root.empty()) {
        for (const char* c : {"/usr/share/assimp-testmodels", "/usr/share/assimp/models"})
            if (fs::is_directory(c)) root = c;
    }
    if (root.empty() || !fs::is_directory(root)) {
        printf("skipped: assimp-testmodels is not installed (tools/install-deps.sh --bench)\n");
        return 0;
    }
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string ext = lower(entry.path().extension().string());
        if (entry.is_regular_file() && (ext == ".obj" || ext == ".3ds" || ext == ".gltf" || ext == ".glb"))
            files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    int agree = 0;
    printf("%-72s %10s %10s  %s\n", "file", "assimp", "ours", "verdict");
    for (const fs::path& f : files) {
        Reading a = theirs(f);
        Reading o = ours(f);
        std::string verdict;
        bool same = false;
        if (a.ok && o.ok) {
            same = a.triangles == o.triangles && sameBox(o, a);
            verdict = same ? "agree" : "DIFFER ours " + box(o) + " assimp " + box(a);
        } else if (!a.ok && !o.ok) {
            same = o.said;
            verdict = same ? "both refuse (" + a.why + ")" : "both refuse, ours without a word";
        } else if (a.ok) {
            verdict = "ours refuses (" + o.why + ")" + std::string(o.said ? "" : " without a word") + "; assimp reads it";
        } else {
            verdict = "assimp refuses (" + a.why + "); ours reads it";
        }
        agree += same ? 1 : 0;
        std::string name = fs::relative(f, root).string();
        printf("%-72s %10ld %10ld  %s\n", name.c_str(), a.triangles, o.triangles, verdict.c_str());
    }
    printf("\n%d of %zu agree\n", agree, files.size());
    return 0;
}
