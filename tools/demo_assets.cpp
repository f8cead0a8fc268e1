// Builds the meshes and images of the example scenes, one named file at a time:
//   demo_assets <output folder> <file>...
// Each example folder lists the files it needs in its assets.txt; the build calls
// this with that list (examples/CMakeLists.txt). The files it knows:
// crate.obj + planks.png  a textured cube, 20 units a side
// torus.obj + stripes.png a ring (radius 12, tube 4) with texture coordinates
// ball.obj                a sphere of radius 10 (closed: CSG solids, shadow casters)
// ground.obj + checker.png a checkered floor, 400 units square, one quad
// plane.obj               a floor 240 units square in 40 × 40 quads, for lighting that
//                         changes across it (lights are computed at vertices)
// yard.obj                a floor 110 units square in 11 × 11 quads, small enough to bake
// glass.obj               a thin panel, made transparent by the script
// CUBEMAP_<face>.png      the six faces of the environment cube map
// sky_<face>.png          the six faces of the skybox: a sky over a hazy horizon
// sunglow.png             a flare's sprite, puff.png a soft particle (alpha)
// pool.obj + waves.png    a 40 × 40 water grid, poolrim.obj its stone rim
// pond.obj                a 48 × 48 grid for the driven fluid surface
// neon.png + neon_glow.png a dark ring texture and its glow (what the glow effect shows)
// panel.obj, bezel.obj, post.obj + monitor.png  a monitor on a post; texture graphics
//                         render the scene into its picture
// mirror.obj              the panel with its picture turned left to right, as a mirror shows it
// room.obj                floor, walls and ceiling of a room seen from inside, three meshes
// tiles.png, plaster.png  their textures; lamp.obj a ceiling panel, strip.obj a neon strip
#include <FreeImage.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

struct Obj {
    std::string text;
    int vertices = 0;
    void v(float x, float y, float z) {
        char line[96];
        snprintf(line, sizeof line, "v %.4f %.4f %.4f\n", x, y, z);
        text += line;
        ++vertices;
    }
    void vt(float u, float w) {
        char line[64];
        snprintf(line, sizeof line, "vt %.4f %.4f\n", u, w);
        text += line;
    }
    // A face whose corners use the same index for the vertex and its coordinate.
    void f(int a, int b, int c) {
        char line[96];
        snprintf(line, sizeof line, "f %d/%d %d/%d %d/%d\n", a, a, b, b, c, c);
        text += line;
    }
    bool save(const std::string& path) const {
        FILE* out = fopen(path.c_str(), "wb");
        if (!out) return false;
        fwrite(text.data(), 1, text.size(), out);
        return fclose(out) == 0;
    }
};

const float kQuadUv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};

// Counter-clockwise quad seen from where it faces, four new vertices.
void quad(Obj& o, const float p[4][3], const float (&uv)[4][2] = kQuadUv) {
    int base = o.vertices + 1;
    for (int i = 0; i < 4; ++i) {
        o.v(p[i][0], p[i][1], p[i][2]);
        o.vt(uv[i][0], uv[i][1]);
    }
    o.f(base, base + 1, base + 2);
    o.f(base, base + 2, base + 3);
}

Obj box(float hx, float hy, float hz) {
    Obj o;
    const float faces[6][4][3] = {
        {{-hx, -hy, hz}, {hx, -hy, hz}, {hx, hy, hz}, {-hx, hy, hz}},
        {{hx, -hy, -hz}, {-hx, -hy, -hz}, {-hx, hy, -hz}, {hx, hy, -hz}},
        {{hx, -hy, hz}, {hx, -hy, -hz}, {hx, hy, -hz}, {hx, hy, hz}},
        {{-hx, -hy, -hz}, {-hx, -hy, hz}, {-hx, hy, hz}, {-hx, hy, -hz}},
        {{-hx, hy, hz}, {hx, hy, hz}, {hx, hy, -hz}, {-hx, hy, -hz}},
        {{-hx, -hy, -hz}, {hx, -hy, -hz}, {hx, -hy, hz}, {-hx, -hy, hz}},
    };
    for (const auto& f : faces) quad(o, f);
    return o;
}

Obj torus(float major, float minor, int rings, int sides) {
    Obj o;
    for (int i = 0; i <= rings; ++i)
        for (int j = 0; j <= sides; ++j) {
            float a = 2 * float(M_PI) * i / rings, b = 2 * float(M_PI) * j / sides;
            float r = major + minor * std::cos(b);
            o.v(r * std::cos(a), minor * std::sin(b), -r * std::sin(a));
            o.vt(4.0f * i / rings, float(j) / sides);
        }
    for (int i = 0; i < rings; ++i)
        for (int j = 0; j < sides; ++j) {
            int a = i * (sides + 1) + j + 1, b = (i + 1) * (sides + 1) + j + 1;
            o.f(a, b, b + 1);
            o.f(a, b + 1, a + 1);
        }
    return o;
}

// A ball, counter-clockwise seen from outside; the poles are fans, so no face is
// degenerate (the CSG passes and the shadow silhouettes want closed, clean meshes).
Obj sphere(float r, int rings, int segments) {
    Obj o;
    for (int i = 0; i <= rings; ++i)
        for (int j = 0; j <= segments; ++j) {
            float th = float(M_PI) * i / rings, ph = 2 * float(M_PI) * j / segments;
            o.v(r * std::sin(th) * std::cos(ph), r * std::cos(th), -r * std::sin(th) * std::sin(ph));
            o.vt(2.0f * j / segments, float(i) / rings);
        }
    const int row = segments + 1;
    for (int i = 0; i < rings; ++i)
        for (int j = 0; j < segments; ++j) {
            int a = i * row + j + 1, b = a + 1, c = a + row, d = c + 1;
            if (i != rings - 1) o.f(a, c, d);
            if (i != 0) o.f(a, d, b);
        }
    return o;
}

// A flat square grid of n × n vertices centred on the origin at y = 0: vertex
// x + y·n is column x, row y, rows running towards -z, two triangles per quad facing
// up, in the order the surfaces' triangle sorting writes them; the texture repeats
// `repeat` times across it.
Obj surfaceGrid(int n, float spacing, float repeat = 4) {
    Obj o;
    const float half = spacing * float(n - 1) / 2;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            o.v(x * spacing - half, 0, half - y * spacing);
            o.vt(repeat * x / float(n - 1), repeat * y / float(n - 1));
        }
    for (int y = 0; y + 1 < n; ++y)
        for (int x = 0; x + 1 < n; ++x) {
            const int k = x + y * n + 1;   // OBJ counts from 1
            o.f(k, k + 1, k + n + 1);
            o.f(k, k + n + 1, k + n);
        }
    return o;
}

// Four walls around a square opening of half size `inner`, `thick` wide, from y = lo to hi.
Obj rim(float inner, float thick, float lo, float hi) {
    Obj o;
    const float outer = inner + thick;
    auto block = [&](float x0, float x1, float z0, float z1) {
        const float faces[5][4][3] = {
            {{x0, lo, z1}, {x1, lo, z1}, {x1, hi, z1}, {x0, hi, z1}},
            {{x1, lo, z0}, {x0, lo, z0}, {x0, hi, z0}, {x1, hi, z0}},
            {{x1, lo, z1}, {x1, lo, z0}, {x1, hi, z0}, {x1, hi, z1}},
            {{x0, lo, z0}, {x0, lo, z1}, {x0, hi, z1}, {x0, hi, z0}},
            {{x0, hi, z1}, {x1, hi, z1}, {x1, hi, z0}, {x0, hi, z0}},
        };
        for (const auto& f : faces) quad(o, f);
    };
    block(-outer, outer, inner, outer);
    block(-outer, outer, -outer, -inner);
    block(-outer, -inner, -inner, inner);
    block(inner, outer, -inner, inner);
    return o;
}

// A square picture, 24-bit or (bpp 32) with the alpha in rgbReserved; y counted
// from the bottom.
bool image(const std::string& path, int size, const std::function<void(int, int, RGBQUAD&)>& colour,
           int bpp = 24) {
    FIBITMAP* img = FreeImage_Allocate(size, size, bpp);
    if (!img) return false;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            RGBQUAD c{};
            colour(x, y, c);
            FreeImage_SetPixelColor(img, x, y, &c);
        }
    bool ok = FreeImage_Save(FIF_PNG, img, path.c_str(), PNG_DEFAULT);
    FreeImage_Unload(img);
    return ok;
}

BYTE clampByte(float v) { return static_cast<BYTE>(v < 0 ? 0 : v > 255 ? 255 : v); }

// The vertices of a grid of nu × nv quads from corner o along the edges u and v,
// texture coordinates running 0..repeat along each edge; returns the first one's
// number, for gridFaces.
int gridVertices(Obj& o, const float corner[3], const float u[3], const float v[3], int nu, int nv, float repeat) {
    const int base = o.vertices + 1;
    for (int j = 0; j <= nv; ++j)
        for (int i = 0; i <= nu; ++i) {
            const float a = float(i) / nu, b = float(j) / nv;
            o.v(corner[0] + a * u[0] + b * v[0], corner[1] + a * u[1] + b * v[1], corner[2] + a * u[2] + b * v[2]);
            o.vt(a * repeat, b * repeat);
        }
    return base;
}

// Its two triangles a quad, facing u × v. The reader makes one mesh of each run of
// vertices followed by faces, so a mesh's grids write all vertices first.
void gridFaces(Obj& o, int base, int nu, int nv) {
    for (int j = 0; j < nv; ++j)
        for (int i = 0; i < nu; ++i) {
            const int k = base + i + j * (nu + 1);
            o.f(k, k + 1, k + nu + 2);
            o.f(k, k + nu + 2, k + nu + 1);
        }
}


// A soft white particle, its alpha falling off from the middle.
bool puffImage(const std::string& path) {
    return image(
        path, 64,
        [](int x, int y, RGBQUAD& c) {
            float dx = (x - 31.5f) / 32, dy = (y - 31.5f) / 32, d = std::sqrt(dx * dx + dy * dy);
            float a = std::max(0.0f, 1 - d);
            c.rgbRed = c.rgbGreen = c.rgbBlue = 255;
            c.rgbReserved = clampByte(255 * a * a);
        },
        32);
}

// The skybox faces (no flips: the side faces' first row is the horizon).
bool skyFace(const std::string& path, int f) {
    return image(path, 256, [f](int x, int y, RGBQUAD& c) {
        // Height above the horizon 0..1 on the side faces; the top is all sky,
        // the bottom all ground.
        float t = f == 0 ? 1.0f : f == 1 ? -1.0f : (y - 128) / 128.0f;
        if (t < 0) {
            c.rgbRed = clampByte(95 + 25 * t);
            c.rgbGreen = clampByte(100 + 30 * t);
            c.rgbBlue = clampByte(92 + 30 * t);
            return;
        }
        float haze = std::exp(-t * 5);
        // A band of cloud on the side faces, thinning to nothing at their
        // edges so neighbouring faces meet without a seam.
        float cloud = f >= 2 ? std::pow(std::sin(x * float(M_PI) / 255), 2.0f) *
                                   (0.6f + 0.4f * std::sin(x * 0.07f + f * 1.7f + y * 0.05f)) *
                                   std::exp(-std::pow((t - 0.3f) * 6, 2.0f))
                             : 0.0f;
        c.rgbRed = clampByte(70 + 160 * haze + 90 * cloud);
        c.rgbGreen = clampByte(120 + 110 * haze + 90 * cloud);
        c.rgbBlue = clampByte(215 + 30 * haze + 40 * cloud);
    });
}

// A sky above a warm horizon: each face is a vertical gradient with its own tint.
bool cubeMapFace(const std::string& path, int f) {
    return image(path, 128, [f](int x, int y, RGBQUAD& c) {
        float t = y / 127.0f;
        if (f == 2) t = 1;   // top: all sky
        if (f == 3) t = 0;   // bottom: all ground
        float spot = (f == 5) ? 60 * std::exp(-((x - 64) * (x - 64) + (y - 70) * (y - 70)) / 300.0f) : 0;
        c.rgbRed = clampByte(200 - 150 * t + spot);
        c.rgbGreen = clampByte(150 - 40 * t + spot);
        c.rgbBlue = clampByte(90 + 150 * t + spot);
    });
}

bool sunglowImage(const std::string& path) {
    return image(path, 128, [](int x, int y, RGBQUAD& c) {
        float dx = (x - 63.5f) / 64, dy = (y - 63.5f) / 64, d = std::sqrt(dx * dx + dy * dy);
        float core = std::exp(-d * d * 30), halo = std::max(0.0f, 1 - d) * 0.45f;
        // Faint rays along the axes and diagonals.
        float rays = std::pow(std::fabs(std::cos(std::atan2(dy, dx) * 4)), 40.0f) * std::max(0.0f, 1 - d) * 0.5f;
        float v = std::min(1.0f, core + halo + rays);
        c.rgbRed = clampByte(255 * v);
        c.rgbGreen = clampByte(240 * v);
        c.rgbBlue = clampByte(200 * v);
    });
}

// The lightmap example: a room 200 wide, 100 high and 200 deep seen from inside (its
// faces turn inwards), as three meshes, each one lightmap: the floor, the four walls
// and the ceiling. Tessellated so the light can change across a surface, and no
// finer than lightmaps of 256 texels hold.
Obj bakeRoom() {
    Obj room;
    const float h = 100, top = 100;
    {
        const float c[3] = {-h, 0, h}, u[3] = {2 * h, 0, 0}, v[3] = {0, 0, -2 * h};
        gridFaces(room, gridVertices(room, c, u, v, 8, 8, 4), 8, 8);
    }
    {
        // Back, right, front and left, each seen from the middle of the room.
        const float walls[4][3][3] = {{{-h, 0, -h}, {2 * h, 0, 0}, {0, top, 0}},
                                      {{h, 0, -h}, {0, 0, 2 * h}, {0, top, 0}},
                                      {{h, 0, h}, {-2 * h, 0, 0}, {0, top, 0}},
                                      {{-h, 0, h}, {0, 0, -2 * h}, {0, top, 0}}};
        int bases[4];
        for (int w = 0; w < 4; ++w) bases[w] = gridVertices(room, walls[w][0], walls[w][1], walls[w][2], 8, 4, 2);
        for (int base : bases) gridFaces(room, base, 8, 4);
    }
    {
        const float c[3] = {-h, top, -h}, u[3] = {2 * h, 0, 0}, v[3] = {0, 0, 2 * h};
        gridFaces(room, gridVertices(room, c, u, v, 8, 8, 2), 8, 8);
    }
    return room;
}

// A panel 40 × 30 facing +z, 0.8 in front of its origin (where the bezel's face is);
// `mirrored` turns its picture left to right.
Obj panelQuad(bool mirrored) {
    static const float flipped[4][2] = {{1, 0}, {0, 0}, {0, 1}, {1, 1}};
    const float face[4][3] = {{-20, -15, 0.8f}, {20, -15, 0.8f}, {20, 15, 0.8f}, {-20, 15, 0.8f}};
    Obj o;
    if (mirrored)
        quad(o, face, flipped);
    else
        quad(o, face);
    return o;
}

using Writer = std::function<bool(const std::string& path)>;

Writer objWriter(std::function<Obj()> make) {
    return [make](const std::string& path) { return make().save(path); };
}

struct Asset {
    std::string file;
    Writer write;
};

std::vector<Asset> catalogue() {
    std::vector<Asset> a = {
        {"crate.obj", objWriter([] { return box(10, 10, 10); })},
        {"torus.obj", objWriter([] { return torus(12, 4, 48, 24); })},
        {"ball.obj", objWriter([] { return sphere(10, 24, 32); })},
        {"ground.obj", objWriter([] {
             Obj g;
             const float floor[4][3] = {{-200, 0, 200}, {200, 0, 200}, {200, 0, -200}, {-200, 0, -200}};
             quad(g, floor);
             return g;
         })},
        {"plane.obj", objWriter([] { return surfaceGrid(41, 6.0f, 3); })},
        {"yard.obj", objWriter([] { return surfaceGrid(12, 10.0f, 1); })},
        {"glass.obj", objWriter([] { return box(14, 14, 0.5f); })},
        {"pool.obj", objWriter([] { return surfaceGrid(40, 2.0f); })},
        {"poolrim.obj", objWriter([] { return rim(40, 5, -6, 3); })},
        {"pond.obj", objWriter([] { return surfaceGrid(48, 1.5f); })},
        {"panel.obj", objWriter([] { return panelQuad(false); })},
        {"mirror.obj", objWriter([] { return panelQuad(true); })},
        {"bezel.obj", objWriter([] { return box(22, 17, 0.6f); })},
        {"post.obj", objWriter([] { return box(1.5f, 17, 1.5f); })},
        {"room.obj", objWriter(bakeRoom)},
        {"lamp.obj", objWriter([] { return box(40, 1, 40); })},
        {"strip.obj", objWriter([] { return box(1, 3, 45); })},
        // Planks with dark seams.
        {"planks.png",
         [](const std::string& path) {
             return image(path, 256, [](int x, int y, RGBQUAD& c) {
                 bool seam = x % 64 < 4 || y < 6 || y > 249 || x > 251;
                 float grain = 20 * std::sin(y * 0.35f + std::sin(x * 0.05f) * 3);
                 c.rgbRed = clampByte(seam ? 70 : 170 + grain);
                 c.rgbGreen = clampByte(seam ? 45 : 115 + grain * 0.7f);
                 c.rgbBlue = clampByte(seam ? 25 : 60 + grain * 0.4f);
             });
         }},
        {"stripes.png",
         [](const std::string& path) {
             return image(path, 128, [](int x, int, RGBQUAD& c) {
                 bool stripe = (x / 16) % 2 == 0;
                 c.rgbRed = stripe ? 230 : 40;
                 c.rgbGreen = stripe ? 200 : 120;
                 c.rgbBlue = stripe ? 60 : 200;
             });
         }},
        {"checker.png",
         [](const std::string& path) {
             return image(path, 256, [](int x, int y, RGBQUAD& c) {
                 bool light = ((x / 32) + (y / 32)) % 2 == 0;
                 c.rgbRed = light ? 150 : 90;
                 c.rgbGreen = light ? 160 : 100;
                 c.rgbBlue = light ? 150 : 95;
             });
         }},
        // Deep blue water with lighter bands.
        {"waves.png",
         [](const std::string& path) {
             return image(path, 128, [](int x, int y, RGBQUAD& c) {
                 float band = 0.5f + 0.5f * std::sin(x * 0.2f + 2 * std::sin(y * 0.1f));
                 c.rgbRed = clampByte(20 + 40 * band);
                 c.rgbGreen = clampByte(90 + 60 * band);
                 c.rgbBlue = clampByte(150 + 70 * band);
             });
         }},
        {"sunglow.png", sunglowImage},
        {"puff.png", puffImage},
        {"neon.png",
         [](const std::string& path) {
             return image(path, 128, [](int x, int, RGBQUAD& c) {
                 const bool tube = (x / 8) % 4 == 0;
                 c.rgbRed = tube ? 120 : 35;
                 c.rgbGreen = tube ? 220 : 20;
                 c.rgbBlue = tube ? 255 : 60;
             });
         }},
        // Bright tubes on black: only they glow.
        {"neon_glow.png",
         [](const std::string& path) {
             return image(path, 128, [](int x, int, RGBQUAD& c) {
                 const bool tube = (x / 8) % 4 == 0;
                 c.rgbRed = tube ? 90 : 0;
                 c.rgbGreen = tube ? 255 : 0;
                 c.rgbBlue = tube ? 255 : 0;
             });
         }},
        // What a monitor shows before its first picture: dim scan lines.
        {"monitor.png",
         [](const std::string& path) {
             return image(path, 256, [](int, int y, RGBQUAD& c) {
                 c.rgbRed = c.rgbGreen = static_cast<BYTE>(y % 4 < 2 ? 30 : 45);
                 c.rgbBlue = static_cast<BYTE>(y % 4 < 2 ? 40 : 60);
             });
         }},
        {"tiles.png",
         [](const std::string& path) {
             return image(path, 256, [](int x, int y, RGBQUAD& c) {
                 const bool grout = x % 64 < 3 || y % 64 < 3;
                 const float speck = 10 * std::sin(x * 0.9f + y * 1.7f) * std::sin(x * 0.3f);
                 c.rgbRed = clampByte(grout ? 90 : 200 + speck);
                 c.rgbGreen = clampByte(grout ? 90 : 190 + speck);
                 c.rgbBlue = clampByte(grout ? 95 : 175 + speck);
             });
         }},
        {"plaster.png",
         [](const std::string& path) {
             return image(path, 128, [](int x, int y, RGBQUAD& c) {
                 const float v = 215 + 12 * std::sin(x * 0.37f + std::sin(y * 0.21f) * 2) * std::cos(y * 0.13f);
                 c.rgbRed = clampByte(v);
                 c.rgbGreen = clampByte(v - 4);
                 c.rgbBlue = clampByte(v - 10);
             });
         }},
    };
    const char* cubeFaces[6] = {"right", "left", "top", "bottom", "back", "front"};
    for (int f = 0; f < 6; ++f)
        a.push_back({std::string("CUBEMAP_") + cubeFaces[f] + ".png",
                     [f](const std::string& path) { return cubeMapFace(path, f); }});
    const char* skyFaces[6] = {"top", "bottom", "left", "right", "back", "front"};
    for (int f = 0; f < 6; ++f)
        a.push_back({std::string("sky_") + skyFaces[f] + ".png", [f](const std::string& path) { return skyFace(path, f); }});
    return a;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: demo_assets <output folder> <file>...\n");
        return 2;
    }
    const std::vector<Asset> assets = catalogue();
    // Every name is checked before anything is written: a misspelt assets.txt
    // fails the build at once rather than leaving a scene without its file.
    std::vector<const Asset*> wanted;
    for (int i = 2; i < argc; ++i) {
        const auto it = std::find_if(assets.begin(), assets.end(), [&](const Asset& a) { return a.file == argv[i]; });
        if (it == assets.end()) {
            fprintf(stderr, "demo_assets: no recipe for '%s'; the files it makes:", argv[i]);
            for (const Asset& a : assets) fprintf(stderr, " %s", a.file.c_str());
            fprintf(stderr, "\n");
            return 2;
        }
        wanted.push_back(&*it);
    }
    const std::string dir = std::string(argv[1]) + "/";
    FreeImage_Initialise();
    bool ok = true;
    for (const Asset* a : wanted)
        if (!a->write(dir + a->file)) {
            fprintf(stderr, "demo_assets: could not write %s%s\n", dir.c_str(), a->file.c_str());
            ok = false;
        }
    FreeImage_DeInitialise();
    return ok ? 0 : 1;
}
