// The floor for bench_object_draw: the same scenes drawn by a bare GLFW program with
// the engine's states (1200 × 800, 2 samples requested, 16-bit depth, 8-bit stencil,
// the trilinear anisotropic texture, unlit, back faces culled, client arrays and
// 16-bit glDrawElements), one push / multiply / pop per object.
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>
#include <GLFW/glfw3.h>

#include <array>
#include <cstdlib>

#include "object_scenes.h"

namespace {

// translate, then rotate about x, then y: the engine's placement.
void placement(const bench::Placed& p, float m[16]) {
    // Degrees to radians; for the cube scene's rot {20, 30}, ax ≈ 0.349 and ay ≈ 0.524.
    const double ax = p.rot[0] * M_PI / 180, ay = p.rot[1] * M_PI / 180;
    const float cx = float(std::cos(ax)), sx = float(std::sin(ax)), cy = float(std::cos(ay)),
                sy = float(std::sin(ay));
    // Rx * Ry, column-major.
    const float r[16] = {cy, sx * sy, -cx * sy, 0, 0, cx, sx, 0, sy, -sx * cy, cx * cy, 0, 0, 0, 0, 1};
    // The rotation fills columns 0 to 2; elements 12 to 14 form column 3, since element (row,
    // column) sits at column * 4 + row. So a vertex is rotated first and then moved by pos.
    std::memcpy(m, r, sizeof r);
    m[12] = p.pos[0];
    m[13] = p.pos[1];
    m[14] = p.pos[2];
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 3.0;
    const int only = argc > 2 ? std::atoi(argv[2]) : -1;  // one scene (0, 1, 2) or all
    if (!glfwInit()) return 1;
    glfwWindowHint(GLFW_ALPHA_BITS, 8);
    glfwWindowHint(GLFW_DEPTH_BITS, 16);
    glfwWindowHint(GLFW_STENCIL_BITS, 8);
    // Only requested: the window may get a different sample count, and GL_MULTISAMPLE below turns
    // it on.
    glfwWindowHint(GLFW_SAMPLES, 2);
    GLFWwindow* w = glfwCreateWindow(bench::kWidth, bench::kHeight, "minimal", nullptr, nullptr);
    if (!w) return 1;
    glfwMakeContextCurrent(w);
    // Swaps must not wait for vertical sync, or every frame time would be the display's refresh
    // period.
    glfwSwapInterval(0);

    glViewport(0, 0, bench::kWidth, bench::kHeight);
    glMatrixMode(GL_PROJECTION);
    // The projection is set once; each frame loads an identity modelview and stacks one placement
    // per object.
    gluPerspective(60, double(bench::kWidth) / bench::kHeight, 1, 80000);
    glMatrixMode(GL_MODELVIEW);
    glEnable(GL_MULTISAMPLE);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    // Front faces are counter-clockwise, the winding of the generated cube, sphere and torus seen
    // from outside.
    glFrontFace(GL_CCW);
    glCullFace(GL_BACK);
    glShadeModel(GL_SMOOTH);
    glDisable(GL_LIGHTING);
    glDisable(GL_BLEND);
    glEnable(GL_NORMALIZE);
    glClearColor(0, 0, 0, 0);

    GLuint tex;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    // The extension constant from glext.h; 2.0 is the anisotropy the engine uses.
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, 2.0f);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    const std::vector<uint8_t> pixels = bench::texturePixels();
    // Builds the whole mipmap chain, which GL_LINEAR_MIPMAP_LINEAR needs for the texture to be
    // complete.
    gluBuild2DMipmaps(GL_TEXTURE_2D, 3, 256, 256, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    glEnable(GL_TEXTURE_2D);
    // Enabled once for the whole run, because every mesh supplies positions, coordinates and
    // normals.
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);

    const std::vector<bench::Scene> scenes = bench::makeScenes();
    for (int k = 0; k < int(scenes.size()); ++k) {
        if (only >= 0 && k != only) continue;
        const bench::Scene& s = scenes[k];
        // Matrices are built before timing, so each frame pays only for push, multiply and pop.
        std::vector<std::array<float, 16>> matrices(s.objects.size());
        for (size_t i = 0; i < s.objects.size(); ++i) placement(s.objects[i], matrices[i].data());
        auto frame = [&] {
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
            glLoadIdentity();
            for (size_t i = 0; i < s.objects.size(); ++i) {
                glPushMatrix();
                glMultMatrixf(matrices[i].data());
                // White, so GL_MODULATE leaves the texture's colours unchanged.
                glColor4f(1, 1, 1, 1);
                for (const bench::Mesh* m : s.objects[i].meshes) {
                    glTexCoordPointer(2, GL_FLOAT, 0, m->uv.data());
                    glNormalPointer(GL_FLOAT, 0, m->n.data());
                    glVertexPointer(3, GL_FLOAT, 0, m->v.data());
                    // Indices are 16-bit, so a mesh holds at most 65,536 vertices; a sphere of 50
                    // × 125 has 51 × 126 = 6,426.
                    glDrawElements(GL_TRIANGLES, GLsizei(m->idx.size()), GL_UNSIGNED_SHORT, m->idx.data());
                }
                glPopMatrix();
            }
            // The swap is inside the frame, so the measured time includes it.
            glfwSwapBuffers(w);
        };
        const bench::FrameTimes t = bench::measureFrames(frame, seconds);
        printf("minimal %-24s %8.2f ms/frame  %7.2f ms cpu  %7.2f ms all-cpu  (%ld triangles)\n", s.name, t.wall, t.cpu, t.all,
               s.triangles());
    }
    glfwDestroyWindow(w);
    glfwTerminate();
    return 0;
}
