// Writes the glTF fuzzer's seeds with Draco-compressed primitives: the square of
// the reader's tests in each coding, as GLB files (the fuzzer answers every file a
// glTF names with the input itself, so the stream travels in the binary chunk).
//
//   build/fuzz/draco_seed fuzz/corpus/gltf
#include <cstdio>
#include <string>

#include "tests/support/draco_files.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s folder\n", argv[0]);
        return 2;
    }
    const struct {
        const char* name;
        bool edgebreaker;
        int quantization;
    } seeds[] = {{"draco-sequential.glb", false, 0}, {"draco-edgebreaker.glb", true, 11}};
    for (const auto& s : seeds) {
        const DracoStream stream = dracoSquare(s.edgebreaker, s.quantization);
        if (stream.bytes.empty()) return 1;
        const Bytes file = glb(dracoJson(stream), stream.bytes);
        const std::string path = std::string(argv[1]) + "/" + s.name;
        FILE* f = fopen(path.c_str(), "wb");
        if (!f || fwrite(file.data(), 1, file.size(), f) != file.size() || fclose(f) != 0) return 1;
        printf("%s: %zu bytes\n", path.c_str(), file.size());
    }
    return 0;
}
