// What the rasteriser is given, read back from GL at every draw call of any program
// it is preloaded into (the engine's benchmarks and their peers alike), to check that
// two programs drawing "the same picture" draw it the same way:
//   LD_PRELOAD=build-bench/bench/libdraw_state_probe.so build-bench/bench/bench_effects_peer -3 0
// prints on standard error one line for every state that differs from the draw
// before (blending, alpha and depth tests, depth writes, multisampling and the
// window's samples and bits, shading, texture unit 0 with its filters, size,
// mipmaps and format, the texture environment, the vertex and colour arrays), and
// at exit the draw calls made and, over all of them, the fragment-shader invocations
// and the samples that passed (GL's pipeline statistics and occlusion queries).
// Benchmark-only: it is never linked into anything.
#include <GL/gl.h>
#include <GL/glext.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

template <class F>
F next(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}
template <class F>
F entry(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_DEFAULT, name));
}

std::string last;
long draws = 0;
unsigned long long invocations = 0, samplesPassed = 0;
GLuint queries[2];

void appendf(std::string& s, const char* fmt, long a, long b = 0, long c = 0, long d = 0) {
    char buf[128];
    snprintf(buf, sizeof buf, fmt, a, b, c, d);
    s += buf;
}

void describe() {
    std::string s;
    const struct {
        GLenum cap;
        const char* name;
    } switches[] = {{GL_MULTISAMPLE, "multisample"}, {GL_BLEND, "blend"},         {GL_ALPHA_TEST, "alpha-test"},
                    {GL_DEPTH_TEST, "depth-test"},   {GL_CULL_FACE, "cull"},       {GL_LIGHTING, "lighting"},
                    {GL_FOG, "fog"},                 {GL_TEXTURE_2D, "texture-2d"}, {GL_STENCIL_TEST, "stencil"},
                    {GL_SAMPLE_ALPHA_TO_COVERAGE, "alpha-to-coverage"},          {GL_COLOR_ARRAY, "colour-array"}};
    for (const auto& w : switches) s += std::string(" ") + w.name + "=" + (glIsEnabled(w.cap) ? "1" : "0");
    GLint v[4] = {};
    GLfloat f = 0;
    glGetIntegerv(GL_BLEND_SRC, v);
    glGetIntegerv(GL_BLEND_DST, v + 1);
    appendf(s, " blend-func %#lx,%#lx", v[0], v[1]);
    glGetIntegerv(GL_ALPHA_TEST_FUNC, v);
    glGetFloatv(GL_ALPHA_TEST_REF, &f);
    appendf(s, " alpha-func %#lx ref %ld/1000", v[0], long(f * 1000));
    glGetIntegerv(GL_DEPTH_FUNC, v);
    glGetIntegerv(GL_DEPTH_WRITEMASK, v + 1);
    appendf(s, " depth-func %#lx writes %ld", v[0], v[1]);
    glGetIntegerv(GL_SHADE_MODEL, v);
    appendf(s, " shade %#lx", v[0]);
    glGetIntegerv(GL_SAMPLES, v);
    glGetIntegerv(GL_DEPTH_BITS, v + 1);
    glGetIntegerv(GL_STENCIL_BITS, v + 2);
    appendf(s, " samples %ld depth-bits %ld stencil-bits %ld", v[0], v[1], v[2]);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, v);
    if (v[0] != 0) {
        GLint minf = 0, magf = 0, w = 0, h = 0, w1 = 0, fmt = 0;
        GLfloat aniso = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minf);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magf);
        glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, &aniso);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH, &w1);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &fmt);
        appendf(s, " texture %ldx%ld level-1 width %ld format %#lx", w, h, w1, fmt);
        appendf(s, " filters %#lx,%#lx anisotropy %ld", minf, magf, long(aniso));
    }
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, v);
    appendf(s, " env %#lx", v[0]);
    glGetIntegerv(GL_COLOR_ARRAY_TYPE, v);
    glGetIntegerv(GL_COLOR_ARRAY_SIZE, v + 1);
    glGetIntegerv(GL_VERTEX_ARRAY_BUFFER_BINDING, v + 2);
    appendf(s, " colours %#lx x %ld from a buffer %ld", v[0], v[1], v[2] != 0);
    if (s != last) fprintf(stderr, "draw state:%s\n", s.c_str());
    last = s;
}

// Pipeline statistics around the draw where the context has them.
void beginCounting() {
    static auto gen = entry<PFNGLGENQUERIESPROC>("glGenQueries");
    static auto begin = entry<PFNGLBEGINQUERYPROC>("glBeginQuery");
    static const bool offered = [] {
        const char* ext = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
        return ext && strstr(ext, "GL_ARB_pipeline_statistics_query");
    }();
    if (!gen || !begin || !offered) return;
    if (queries[0] == 0) gen(2, queries);
    begin(GL_FRAGMENT_SHADER_INVOCATIONS_ARB, queries[0]);
    begin(GL_SAMPLES_PASSED, queries[1]);
}

void endCounting() {
    static auto end = entry<PFNGLENDQUERYPROC>("glEndQuery");
    static auto get = entry<PFNGLGETQUERYOBJECTUI64VPROC>("glGetQueryObjectui64v");
    if (!end || !get || queries[0] == 0) return;
    end(GL_FRAGMENT_SHADER_INVOCATIONS_ARB);
    end(GL_SAMPLES_PASSED);
    GLuint64 a = 0, b = 0;
    get(queries[0], GL_QUERY_RESULT, &a);
    get(queries[1], GL_QUERY_RESULT, &b);
    invocations += a;
    samplesPassed += b;
}

struct Report {
    ~Report() {
        // Preloaded into every process of a run (xvfb-run's too): only a drawing one says.
        if (draws > 0)
                fprintf(stderr, "draw calls %ld: %llu fragment-shader invocations, %llu samples passed\n", draws,
                    invocations, samplesPassed);
    }
} report;

}  // namespace

extern "C" {

void glDrawArrays(GLenum mode, GLint first, GLsizei count) {
    static auto real = next<void (*)(GLenum, GLint, GLsizei)>("glDrawArrays");
    describe();
    ++draws;
    beginCounting();
    real(mode, first, count);
    endCounting();
}

void glDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices) {
    static auto real = next<void (*)(GLenum, GLsizei, GLenum, const void*)>("glDrawElements");
    describe();
    ++draws;
    beginCounting();
    real(mode, count, type, indices);
    endCounting();
}

void glDrawRangeElements(GLenum mode, GLuint start, GLuint end, GLsizei count, GLenum type, const void* indices) {
    static auto real = next<void (*)(GLenum, GLuint, GLuint, GLsizei, GLenum, const void*)>("glDrawRangeElements");
    describe();
    ++draws;
    beginCounting();
    real(mode, start, end, count, type, indices);
    endCounting();
}

}  // extern "C"
