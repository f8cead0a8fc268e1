// The floor for the screen passes of bench_effects_peer (scenes 3–7): a bare GLFW
// program that draws the same 100 tori and does what blur, glow and both blooms must
// do, at the same sizes, and nothing else: render, copy, blur, overlay.
//   blur         the previous frame (a 2048 × 1024 capture) drawn at half tint as the
//                background, the scene over it, the window copied into the capture
//   glow         the tori in their glow texture at 512 × 512, copied, blurred across
//                and down (4 additive copies at 0.3, each direction copied back),
//                added over the finished frame
//   bloom scene  the scene at 512 × 512, copied, its bright part (texture minus the
//                threshold, doubled) copied, blurred, added over the frame
//   bloom full   the finished window copied into a 2048 × 1024 texture, the work
//                texture added over it; after the swap the bright part of that copy
//                at 512 × 512, copied, blurred
// The 512 × 512 passes draw into a framebuffer object without multisampling (what a
// program on a multisampled window does for scratch work); with --backbuffer they
// draw into the corner of the multisampled back buffer, multisampling switched off,
// as the engine did before it had the framebuffer object.
//   bench_screen_passes_floor [seconds] [scene 3..7] [--backbuffer]
#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>
#include <GLFW/glfw3.h>

#include <array>
#include <cstdlib>
#include <cstring>

#include "screen_pass_scenes.h"

namespace {

constexpr int W = bench::kWidth, H = bench::kHeight, E = bench::kWorkEdge;
constexpr int kCaptureW = 2048, kCaptureH = 1024;   // W and H rounded up to powers of two

void placement(const bench::Placed& p, float m[16]) {
    const double ax = p.rot[0] * M_PI / 180, ay = p.rot[1] * M_PI / 180;
    const float cx = float(std::cos(ax)), sx = float(std::sin(ax)), cy = float(std::cos(ay)),
                sy = float(std::sin(ay));
    const float r[16] = {cy, sx * sy, -cx * sy, 0, 0, cx, sx, 0, sy, -sx * cy, cx * cy, 0, 0, 0, 0, 1};
    std::memcpy(m, r, sizeof r);
    m[12] = p.pos[0];
    m[13] = p.pos[1];
    m[14] = p.pos[2];
}

GLuint texture(int w, int h, const uint8_t* pixels, bool mipmaps) {
    GLuint t;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, mipmaps ? GL_REPEAT : GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, mipmaps ? GL_REPEAT : GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    if (mipmaps)
        gluBuild2DMipmaps(GL_TEXTURE_2D, 3, w, h, GL_RGB, GL_UNSIGNED_BYTE, pixels);
    else
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, w, h, 0, GL_RGB, GL_UNSIGNED_BYTE, pixels);
    return t;
}

void quad(float s, float t) {
    glBegin(GL_QUADS);
    glTexCoord2f(0, t);
    glVertex2f(-1, 1);
    glTexCoord2f(s, t);
    glVertex2f(1, 1);
    glTexCoord2f(s, 0);
    glVertex2f(1, -1);
    glTexCoord2f(0, 0);
    glVertex2f(-1, -1);
    glEnd();
}

struct Floor {
    const bench::Scene* scene;
    std::vector<std::array<float, 16>> matrices;
    GLuint checker, lite, work = 0, capture = 0, fbo = 0, depth = 0;
    bool backbuffer = false;

    void perspective(double aspect) {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluPerspective(60, aspect, 1, 80000);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }
    void drawTori(GLuint tex) {
        glEnable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        glFrontFace(GL_CCW);
        glColor4f(1, 1, 1, 1);
        glBindTexture(GL_TEXTURE_2D, tex);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glEnableClientState(GL_NORMAL_ARRAY);
        for (size_t i = 0; i < scene->objects.size(); ++i) {
            glPushMatrix();
            glMultMatrixf(matrices[i].data());
            for (const bench::Mesh* m : scene->objects[i].meshes) {
                glTexCoordPointer(2, GL_FLOAT, 0, m->uv.data());
                glNormalPointer(GL_FLOAT, 0, m->n.data());
                glVertexPointer(3, GL_FLOAT, 0, m->v.data());
                glDrawRangeElements(GL_TRIANGLES, 0, GLuint(m->vertices() - 1), GLsizei(m->idx.size()),
                                    GL_UNSIGNED_SHORT, m->idx.data());
            }
            glPopMatrix();
        }
    }
    // Scratch work at E × E: the framebuffer object, or the back buffer's corner.
    void beginScratch() {
        if (backbuffer)
            glDisable(GL_MULTISAMPLE);
        else
            glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glViewport(0, 0, E, E);
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, 0, E, E);
    }
    void endScratch() {
        glDisable(GL_SCISSOR_TEST);
        if (backbuffer)
            glEnable(GL_MULTISAMPLE);
        else
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, W, H);
    }
    void copyTo(GLuint tex, int w, int h) {
        glBindTexture(GL_TEXTURE_2D, tex);
        glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, w, h);
    }
    void identity() {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }
    // Clear, n additive copies across, copy; clear, n down, copy.
    void blur() {
        glDisable(GL_DEPTH_TEST);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        glFrontFace(GL_CW);
        glColor4f(1, 1, 1, bench::kPassWeight);
        const float step = float(bench::kBlurOffset) / E;
        const int k = (bench::kBlurPasses - 1) / 2;
        for (int across = 1; across >= 0; --across) {
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
            const float dx = across ? step : 0, dy = across ? 0 : step;
            glLoadIdentity();
            glTranslatef(-k * dx, -k * dy, 0);
            for (int i = 0; i < bench::kBlurPasses; ++i) {
                quad(1, 1);
                glTranslatef(dx, dy, 0);
            }
            copyTo(work, E, E);
        }
        glDisable(GL_BLEND);
    }
    // The bound texture's bright part into the scratch, copied into the work texture.
    void brightPass(float s, float t) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        glFrontFace(GL_CW);
        glColor4f(1, 1, 1, 1);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
        glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_SUBTRACT);
        glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB, GL_TEXTURE);
        glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB, GL_CONSTANT);
        glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, bench::kBloomThreshold);
        glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE, 2.0f);
        quad(s, t);
        glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE, 1.0f);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        copyTo(work, E, E);
    }
    void addOverWindow(GLuint tex) {
        identity();
        glDisable(GL_DEPTH_TEST);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        glFrontFace(GL_CW);
        glColor4f(1, 1, 1, 1);
        glBindTexture(GL_TEXTURE_2D, tex);
        quad(1, 1);
        glDisable(GL_BLEND);
    }

    void frame(int config, GLFWwindow* w) {
        using namespace bench;
        // Pre-render: the passes of glow and the scene bloom, before the frame clear.
        if (config == kPassGlow || config == kPassBloomScene) {
            beginScratch();
            glClearColor(0, 0, 0, 0);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
            perspective(double(W) / H);
            drawTori(config == kPassGlow ? lite : checker);
            copyTo(work, E, E);
            identity();
            if (config == kPassBloomScene) brightPass(1, 1);
            blur();
            endScratch();
        }
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        if (config == kPassBlur) {
            identity();
            glDisable(GL_DEPTH_TEST);
            glFrontFace(GL_CW);
            glColor4fv(kBlurTint);
            glBindTexture(GL_TEXTURE_2D, capture);
            quad(float(W) / kCaptureW, float(H) / kCaptureH);
        }
        perspective(double(W) / H);
        drawTori(checker);
        if (config == kPassBlur) copyTo(capture, W, H);
        if (config == kPassBloomFull) copyTo(capture, W, H);
        if (config == kPassGlow || config == kPassBloomScene || config == kPassBloomFull) addOverWindow(work);
        glfwSwapBuffers(w);
        if (config == kPassBloomFull) {
            beginScratch();
            identity();
            glBindTexture(GL_TEXTURE_2D, capture);
            brightPass(float(W) / kCaptureW, float(H) / kCaptureH);
            blur();
            endScratch();
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 3.0;
    const int only = argc > 2 ? std::atoi(argv[2]) : -1;
    Floor f;
    f.backbuffer = argc > 3 && std::strcmp(argv[3], "--backbuffer") == 0;
    if (!glfwInit()) return 1;
    glfwWindowHint(GLFW_ALPHA_BITS, 8);
    glfwWindowHint(GLFW_DEPTH_BITS, 16);
    glfwWindowHint(GLFW_STENCIL_BITS, 8);
    glfwWindowHint(GLFW_SAMPLES, 2);
    GLFWwindow* w = glfwCreateWindow(W, H, "floor", nullptr, nullptr);
    if (!w) return 1;
    glfwMakeContextCurrent(w);
    glfwSwapInterval(0);
    GLint samples = 0;
    glGetIntegerv(GL_SAMPLES, &samples);

    glEnable(GL_MULTISAMPLE);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glShadeModel(GL_SMOOTH);
    glDisable(GL_LIGHTING);
    glEnable(GL_NORMALIZE);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);

    const std::vector<uint8_t> checker = bench::texturePixels(), lite = bench::litePixels();
    f.checker = texture(256, 256, checker.data(), true);
    f.lite = texture(256, 256, lite.data(), true);
    std::vector<uint8_t> zero(size_t(kCaptureW) * kCaptureH * 3);
    f.work = texture(E, E, zero.data(), false);
    f.capture = texture(kCaptureW, kCaptureH, zero.data(), false);
    if (!f.backbuffer) {
        glGenFramebuffers(1, &f.fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, f.fbo);
        GLuint colour;
        glGenRenderbuffers(1, &colour);
        glBindRenderbuffer(GL_RENDERBUFFER, colour);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, E, E);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
        glGenRenderbuffers(1, &f.depth);
        glBindRenderbuffer(GL_RENDERBUFFER, f.depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, E, E);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, f.depth);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return 1;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }

    const std::vector<bench::Scene> scenes = bench::makeScenes();
    f.scene = &scenes[1];
    f.matrices.resize(f.scene->objects.size());
    for (size_t i = 0; i < f.scene->objects.size(); ++i) placement(f.scene->objects[i], f.matrices[i].data());
    for (int c = 0; c < bench::kScreenPassScenes; ++c) {
        const int k = 3 + c;
        if (only >= 0 && k != only) continue;
        const bench::FrameTimes t = bench::measureFrames([&] { f.frame(c, w); }, seconds);
        printf("floor   %-24s %8.2f ms/frame  %7.2f ms cpu  %7.2f ms all-cpu  (%d samples%s)\n",
               bench::kScreenPassNames[c], t.wall, t.cpu, t.all, samples, f.backbuffer ? ", back buffer" : "");
        fflush(stdout);
    }
    glfwDestroyWindow(w);
    glfwTerminate();
    return 0;
}
