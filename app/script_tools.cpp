#include "app/script_tools.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>

#include "app/engine.h"
#include "app/frame_loop.h"
#include "app/input.h"
#include "app/script_runner.h"
#include "assets/font.h"
#include "platform/platform.h"

namespace {

constexpr int kPollMs = 250;

struct Watch {
    bool started = false;
    platform::FileStamp stamp;
    std::chrono::steady_clock::time_point nextPoll;
} watch;

}  // namespace

void reloadScript(Engine& e) {
    if (e.runner) stopScript(*e.runner);
    e.runner.reset();
    clearScene(e, false);
    // The font is read again too: the saved folder may hold a new one.
    loadFont(e);
    e.runner = adopt(startScript(e));
}

void reloadScriptWhenChanged(Engine& e) {
    const auto now = std::chrono::steady_clock::now();
    const std::string path = e.dataFolder + "script.txt";
    if (!watch.started) {
        watch.started = true;
        watch.stamp = platform::fileStamp(path);
        watch.nextPoll = now + std::chrono::milliseconds(kPollMs);
        return;
    }
    if (now < watch.nextPoll) return;
    watch.nextPoll = now + std::chrono::milliseconds(kPollMs);
    const platform::FileStamp stamp = platform::fileStamp(path);
    if (stamp == watch.stamp) return;
    watch.stamp = stamp;
    if (!stamp.exists) return;
    debugPrint("script.txt changed: playing it again");
    reloadScript(e);
}

bool runCapture(Engine& e, int frames, double fps, int from) {
    const std::string folder = e.dataFolder + "capture/";
    if (!platform::makeFolder(folder)) {
        debugPrint("capture: cannot make the folder %s", folder.c_str());
        return false;
    }
    platform::Message msg;
    char name[32];
    auto settle = [&] {
        if (e.runner && scriptRunning(*e.runner)) settleScript(*e.runner);
    };
    // Frames before `from` are played unseen. The one just before it is always drawn:
    // the GL state it leaves is what the first written frame starts from in a whole
    // capture. A script that reads the drawn picture back has every frame drawn.
    const bool drawEvery = e.runner && e.runner->readsDrawnFrame;
    int unseen = 0, drawn = 0;
    for (int k = 1; k <= frames && e.running; ++k) {
        // The clock moves only once the script is idle at the current tick (also
        // before the first frame, and after a screenshot's frame let it go on), so
        // where it sleeps never depends on how fast it got there.
        settle();
        platform::useFixedClock(static_cast<uint32_t>(std::llround(k * 1000.0 / fps)));
        while (platform::nextMessage(msg)) windowProc(e, msg);
        if (!e.running) break;
        settle();
        if (!e.running) break;
        // Every frame is due: the pacing governor has nothing to hold back.
        e.frameDelay = 0;
        if (k < from) {
            bool drew = false;
            if (!runUnseenFrame(e, drawEvery || k == from - 1, drew)) break;
            ++unseen;
            drawn += drew;
            continue;
        }
        snprintf(name, sizeof name, "frame%04d.png", k);
        e.frameCapturePath = folder + name;
        if (!runFrame(e) || e.frameCaptureFailed) break;
    }
    if (from > 1) debugPrint("capture: %d frames before frame %d played unseen, %d of them drawn", unseen, from, drawn);
    e.frameCapturePath.clear();
    e.running = false;
    // A capture with a frame missing has failed: the program says so by its exit code.
    return !e.frameCaptureFailed;
}
