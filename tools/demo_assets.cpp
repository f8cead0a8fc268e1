// Builds the demo scene's meshes and images (the recipe the demo's script uses):
//   demo_assets <output folder>
// crate.obj + planks.png  a textured cube
// torus.obj + stripes.png a ring with texture coordinates
// ground.obj + checker.png a large checkered floor
// glass.obj               a thin panel, made transparent by the script
// ball.obj                a sphere (the CSG solids)
// CUBEMAP_<face>.png      the six faces of the environment cube map
#include <FreeImage.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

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

// Counter-clockwise quad seen from where it faces, four new vertices.
void quad(Obj& o, const float p[4][3]) {
    static const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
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

bool image(const std::string& path, int size, const std::function<void(int, int, RGBQUAD&)>& colour) {
    FIBITMAP* img = FreeImage_Allocate(size, size, 24);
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

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: demo_assets <output folder>\n");
        return 2;
    }
    std::string dir = std::string(argv[1]) + "/";
    FreeImage_Initialise();
    bool ok = box(10, 10, 10).save(dir + "crate.obj");
    ok &= torus(12, 4, 48, 24).save(dir + "torus.obj");
    ok &= sphere(10, 24, 32).save(dir + "ball.obj");
    {
        Obj g;
        const float floor[4][3] = {{-200, 0, 200}, {200, 0, 200}, {200, 0, -200}, {-200, 0, -200}};
        quad(g, floor);
        ok &= g.save(dir + "ground.obj");
    }
    ok &= box(14, 14, 0.5f).save(dir + "glass.obj");

    // Planks with dark seams.
    ok &= image(dir + "planks.png", 256, [](int x, int y, RGBQUAD& c) {
        bool seam = x % 64 < 4 || y < 6 || y > 249 || x > 251;
        float grain = 20 * std::sin(y * 0.35f + std::sin(x * 0.05f) * 3);
        c.rgbRed = clampByte(seam ? 70 : 170 + grain);
        c.rgbGreen = clampByte(seam ? 45 : 115 + grain * 0.7f);
        c.rgbBlue = clampByte(seam ? 25 : 60 + grain * 0.4f);
    });
    ok &= image(dir + "stripes.png", 128, [](int x, int y, RGBQUAD& c) {
        bool stripe = (x / 16) % 2 == 0;
        c.rgbRed = stripe ? 230 : 40;
        c.rgbGreen = stripe ? 200 : 120;
        c.rgbBlue = stripe ? 60 : 200;
        (void)y;
    });
    ok &= image(dir + "checker.png", 256, [](int x, int y, RGBQUAD& c) {
        bool light = ((x / 32) + (y / 32)) % 2 == 0;
        c.rgbRed = light ? 150 : 90;
        c.rgbGreen = light ? 160 : 100;
        c.rgbBlue = light ? 150 : 95;
    });
    // A sky above a warm horizon: each face is a vertical gradient with its own tint.
    const char* faces[6] = {"right", "left", "top", "bottom", "back", "front"};
    for (int f = 0; f < 6; ++f) {
        ok &= image(dir + "CUBEMAP_" + faces[f] + ".png", 128, [f](int x, int y, RGBQUAD& c) {
            float t = y / 127.0f;
            if (f == 2) t = 1;         // top: all sky
            if (f == 3) t = 0;         // bottom: all ground
            float spot = (f == 5) ? 60 * std::exp(-((x - 64) * (x - 64) + (y - 70) * (y - 70)) / 300.0f) : 0;
            c.rgbRed = clampByte(200 - 150 * t + spot);
            c.rgbGreen = clampByte(150 - 40 * t + spot);
            c.rgbBlue = clampByte(90 + 150 * t + spot);
        });
    }
    FreeImage_DeInitialise();
    if (!ok) {
        fprintf(stderr, "demo_assets: could not write every file into %s\n", dir.c_str());
        return 1;
    }
    return 0;
}
