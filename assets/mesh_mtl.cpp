// Wavefront MTL reader: the colours, opacity and diffuse map of each newmtl block.
// Statements the engine has no use for are listed once in what was skipped.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "assets/mesh_local.h"
#include "assets/mesh_readers.h"

namespace {

std::string restOf(const char* p, const char* eol) {
    skipBlanks(p, eol);
    const char* e = eol;
    while (e > p && isBlank(e[-1])) --e;
    return std::string(p, e);
}

// "Kd r g b", or "Kd r" for a grey; spectral and CIE forms are not read.
bool colour(const char* p, const char* eol, std::array<float, 3>& rgb) {
    float c[3];
    if (!scanFloat(p, eol, c[0])) return false;
    if (!scanFloat(p, eol, c[1])) c[1] = c[2] = c[0];
    else if (!scanFloat(p, eol, c[2])) return false;
    for (int k = 0; k < 3; ++k) rgb[k] = std::clamp(c[k], 0.0f, 1.0f);
    return true;
}

// The file name of a map statement: options (-o 1 1 1, -clamp on, -bm 0.5 …) come
// before it and are skipped with their values.
std::string mapFile(const char* p, const char* eol) {
    for (;;) {
        skipBlanks(p, eol);
        if (p == eol || *p != '-') break;
        const char* k = p;
        while (p < eol && !isBlank(*p)) ++p;
        const std::string option(k, p);
        // Options whose value is a word rather than a number.
        int words = option == "-blendu" || option == "-blendv" || option == "-cc" || option == "-clamp" ||
                            option == "-imfchan" || option == "-type"
                        ? 1
                        : 0;
        for (int w = 0; w < words; ++w) {
            skipBlanks(p, eol);
            while (p < eol && !isBlank(*p)) ++p;
        }
        // Numbers after the option (up to three for -o, -s, -t).
        for (int n = 0; n < 3; ++n) {
            const char* save = p;
            float unused;
            if (!scanFloat(p, eol, unused) || (p < eol && !isBlank(*p))) {
                p = save;
                break;
            }
        }
    }
    return restOf(p, eol);
}

}  // namespace

void parseMtl(const char* text, size_t size, std::vector<MtlMaterial>& out, std::string& skipped) {
    std::string normalised;
    if (normaliseText(text, size, normalised)) {
        text = normalised.data();
        size = normalised.size();
    }
    std::vector<std::string> unused;
    auto skip = [&](const char* k, size_t len) {
        std::string word(k, std::min<size_t>(len, 32));
        if (std::find(unused.begin(), unused.end(), word) == unused.end()) unused.push_back(std::move(word));
    };
    MtlMaterial* m = nullptr;
    bool haveD = false;
    const char* p = text;
    const char* end = text + size;
    while (p < end) {
        const char* eol = static_cast<const char*>(memchr(p, '\n', static_cast<size_t>(end - p)));
        if (!eol) eol = end;
        const char* s = p;
        p = eol < end ? eol + 1 : end;
        skipBlanks(s, eol);
        if (s == eol || *s == '#') continue;
        const char* k = s;
        while (s < eol && !isBlank(*s)) ++s;
        const std::string word(k, s);
        if (word == "newmtl") {
            m = &out.emplace_back();
            m->name = restOf(s, eol);
            haveD = false;
            continue;
        }
        bool read = m != nullptr;
        if (!m) {
        } else if (word == "Ka") {
            read = colour(s, eol, m->ambient);
        } else if (word == "Kd") {
            read = colour(s, eol, m->diffuse);
        } else if (word == "Ks") {
            read = colour(s, eol, m->specular);
        } else if (word == "d" || word == "Tr") {
            skipBlanks(s, eol);
            if (word == "d" && eol - s >= 5 && memcmp(s, "-halo", 5) == 0) s += 5;
            float v;
            read = scanFloat(s, eol, v);
            // d is the opacity and wins over Tr, its complement.
            if (read && (word == "d" || !haveD)) m->opacity = std::clamp(word == "d" ? v : 1.0f - v, 0.0f, 1.0f);
            haveD = haveD || (read && word == "d");
        } else if (word == "Ns") {
            float v;
            read = scanFloat(s, eol, v);
            if (read) m->shininess = std::clamp(v * 128.0f / 1000.0f, 0.0f, 128.0f);
        } else if (word == "map_Kd") {
            m->map = withoutDotSlash(mapFile(s, eol));
            read = !m->map.empty();
        } else {
            read = false;
        }
        if (!read) skip(k, word.size());
    }
    skipped.clear();
    for (size_t i = 0; i < unused.size() && i < 8; ++i) skipped += (i ? ", " : "") + unused[i];
    if (unused.size() > 8) skipped += ", ...";
}
