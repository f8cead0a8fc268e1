// Mesh loading speed: our readers through loadObject beside assimp reading the same
// files (no post-processing), median of several runs. The files are generated on
// the first run: a ~50 MB OBJ of several blocks with texture coordinates, a large
// 3DS file, a single 65,000-vertex OBJ mesh and a glTF of over a million triangles.
//
//   bench_mesh_load [folder] [runs] [only]   (defaults: /tmp/valdrin-mesh-bench, 5, every file;
//                                            only: the file whose name starts so)
#include <assimp/Importer.hpp>
#include <assimp/scene.h>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/engine.h"
#include "bench/mesh_gen.h"
#include "scene/object.h"

namespace fs = std::filesystem;

namespace {

// Process CPU time (every thread), so a busy shared machine does not count.
double nowMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Counts {
    long meshes = 0, vertices = 0, faces = 0;
};

double loadOurs(Engine& e, const char* name, Counts& c) {
    double t = nowMs();
    int slot = loadObject(e, name);
    double ms = nowMs() - t;
    const cObject& obj = *e.objects.at(slot);
    c = {};
    c.meshes = obj.meshCount;
    for (int i = 0; i < obj.meshCount; ++i) {
        c.vertices += obj.meshes[i].vertexCount;
        for (int g = 0; g < obj.meshes[i].materialCount; ++g) c.faces += obj.meshes[i].materials[g].faceCount;
    }
    deleteObject(e, slot);
    return ms;
}

double loadAssimp(const std::string& path, Counts& c) {
    Assimp::Importer importer;
    double t = nowMs();
    const aiScene* scene = importer.ReadFile(path, 0);
    double ms = nowMs() - t;
    c = {};
    if (!scene) {
        fprintf(stderr, "assimp: %s\n", importer.GetErrorString());
        return ms;
    }
    c.meshes = scene->mNumMeshes;
    for (unsigned i = 0; i < scene->mNumMeshes; ++i) {
        c.vertices += scene->mMeshes[i]->mNumVertices;
        c.faces += scene->mMeshes[i]->mNumFaces;
    }
    return ms;
}

}  // namespace

int main(int argc, char** argv) {
    const fs::path dir = argc > 1 ? argv[1] : "/tmp/valdrin-mesh-bench";
    const int runs = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
    fs::create_directories(dir);

    struct File {
        const char* name;   // object name; the file is name + extension
        const char* ext;
        bool (*make)(const std::string&);
    } files[] = {
        {"sheets", "obj", [](const std::string& p) { return writeGridObj(p, 6, 250, 240); }},
        // 3DS counts are 16-bit: 182 x 182 vertices make 65,522 faces.
        {"sheets3d", "3ds", [](const std::string& p) { return writeGrid3ds(p, 36, 182, 182); }},
        {"single", "obj", [](const std::string& p) { return writeGridObj(p, 1, 260, 250); }},
        // Four meshes of 360 x 360 vertices: 1,031,048 triangles.
        {"grids", "glb", [](const std::string& p) { return writeGridGlb(p, 4, 360, 360); }},
    };
    for (const File& f : files) {
        fs::path p = dir / (std::string(f.name) + "." + f.ext);
        if (!fs::exists(p)) {
            printf("writing %s ...\n", p.c_str());
            if (!f.make(p.string())) {
                fprintf(stderr, "cannot write %s\n", p.c_str());
                return 1;
            }
        }
    }

    Engine e;   // no window: loadObject parses, builds and computes normals and bounds
    e.dataFolder = dir.string() + "/";
    printf("median process CPU time of %d alternated runs (ours: loadObject, with normals and bounds; assimp: "
           "ReadFile, no post-processing)\n\n", runs);
    printf("%-14s %9s %8s %9s %8s %11s %11s %7s\n", "file", "MB", "meshes", "vertices", "faces", "ours ms", "assimp ms", "ratio");
    const std::string only = argc > 3 ? argv[3] : "";
    for (const File& f : files) {
        fs::path p = dir / (std::string(f.name) + "." + f.ext);
        if (p.filename().string().rfind(only, 0) != 0) continue;
        std::vector<double> ours, theirs;
        Counts oc, ac;
        for (int r = 0; r < runs; ++r) {
            ours.push_back(loadOurs(e, f.name, oc));
            theirs.push_back(loadAssimp(p.string(), ac));
        }
        double o = median(ours), a = median(theirs);
        printf("%-14s %9.1f %8ld %9ld %8ld %11.1f %11.1f %6.1fx\n", p.filename().c_str(),
               static_cast<double>(fs::file_size(p)) / 1e6, oc.meshes, oc.vertices, oc.faces, o, a, a / o);
        if (ac.vertices != oc.vertices || ac.faces != oc.faces)
            printf("%-14s %9s %8ld %9ld %8ld   (assimp's counts)\n", "", "", ac.meshes, ac.vertices, ac.faces);
    }
    return 0;
}
