#include "app/frame_stats.h"

#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <vector>

#include "core/engine.h"

namespace {

struct FrameStats {
    bool enabled = false;
    long frames = 0;
    double firstSwap = -1;      // seconds from program start to the first swapped frame
    std::deque<double> swaps;   // seconds since start, last five seconds kept
    int monitorSeconds = 0;
    double nextMonitor = 0;
} stats;

// Counted from static initialisation, just after the program was loaded.
const auto programStart = std::chrono::steady_clock::now();

double nowSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - programStart).count();
}

struct FrameTimes {
    double median = 0, p95 = 0;
};

FrameTimes frameTimes() {
    std::vector<double> dt;
    for (size_t i = 1; i < stats.swaps.size(); ++i) dt.push_back((stats.swaps[i] - stats.swaps[i - 1]) * 1000.0);
    FrameTimes t;
    if (!dt.empty()) {
        std::sort(dt.begin(), dt.end());
        t.median = dt[dt.size() / 2];
        t.p95 = dt[std::min(dt.size() - 1, static_cast<size_t>(dt.size() * 0.95))];
    }
    return t;
}

// GL names alive, asked of GL itself rather than of the engine's bookkeeping, so a
// leak anywhere shows. Names are handed out from 1 upwards and reused after
// deletion, so a leak-free run stays below this bound.
constexpr GLuint kProbedNames = 16384;


void printMonitor(const Engine& e, double t) {
    int slots = 0;
    for (const TextureSlot& s : e.textures) slots += s.inUse ? 1 : 0;
    const FrameTimes ft = frameTimes();
    fprintf(stderr,
            "valdrin monitor: time %.1f s, frames %ld, frame time median %.2f ms, 95th percentile %.2f ms, "
            "texture slots %d, gl textures %d, gl lists %d\n",
            t, stats.frames, ft.median, ft.p95, slots, liveGlTextures(), liveGlLists());
    fflush(stderr);
}

}  // namespace

int liveGlTextures() {
    int n = 0;
    for (GLuint i = 1; i <= kProbedNames; ++i) n += glIsTexture(i) ? 1 : 0;
    return n;
}

int liveGlLists() {
    int n = 0;
    for (GLuint i = 1; i <= kProbedNames; ++i) n += glIsList(i) ? 1 : 0;
    return n;
}

void enableFrameStats(bool on) { stats.enabled = on; }

void enableMonitor(int seconds) {
    stats.monitorSeconds = seconds > 0 ? seconds : 0;
    stats.nextMonitor = nowSeconds() + stats.monitorSeconds;
    if (seconds > 0) stats.enabled = true;
}

void recordSwap(Engine& e) {
    if (!stats.enabled) return;
    double t = nowSeconds();
    if (stats.frames == 0) stats.firstSwap = t;
    ++stats.frames;
    stats.swaps.push_back(t);
    while (!stats.swaps.empty() && stats.swaps.front() < t - 5.0) stats.swaps.pop_front();
    if (stats.monitorSeconds > 0 && t >= stats.nextMonitor) {
        stats.nextMonitor = t + stats.monitorSeconds;
        printMonitor(e, t);
    }
}

void printFrameStats() {
    const FrameTimes ft = frameTimes();
    fprintf(stderr,
            "valdrin stats: frames %ld, frame time median %.2f ms, 95th percentile %.2f ms (last 5 s), "
            "first frame %.1f ms after start\n",
            stats.frames, ft.median, ft.p95, stats.firstSwap * 1000.0);
}
