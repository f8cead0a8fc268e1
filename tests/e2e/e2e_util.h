// Runs the real program on a temporary data folder and inspects what it left:
// exit code, standard output and error, and the pixels of its screenshots. The
// program renders offscreen unless a test gives it a display.
#pragma once

#include <FreeImage.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

struct RunResult {
    int exitCode = -1;     // -1: killed after the timeout
    std::string out, err;
    long peakKiB = 0;      // the program's peak resident memory
    long elapsedMs = 0;    // from the start to its end (or the kill)
};

struct Rgb8 {
    int r = -1, g = -1, b = -1;
};

inline std::string readText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class ProgramRun : public ::testing::Test {
protected:
    fs::path data;
    // Runs given no display of their own render offscreen (`--headless`), so no X
    // server is needed; a test of the window itself sets this to false.
    bool headless = true;

    void SetUp() override {
        char tmpl[] = "/tmp/valdrin-e2e-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        data = tmpl;
        for (const char* f : {"font.png", "font.fnt"}) {
            std::error_code ec;
            fs::copy_file(fs::path(VALDRIN_DATA_DIR) / f, data / f, ec);
        }
    }
    void TearDown() override {
        if (!HasFailure()) {
            std::error_code ec;
            fs::remove_all(data, ec);
        }
    }

    void writeFile(const std::string& name, const std::string& text) {
        std::ofstream(data / name, std::ios::binary) << text;
    }
    void script(const std::string& text) { writeFile("script.txt", text); }

    // Runs valdrin with the arguments; kills it (exit code -1) after timeoutMs.
    // `whileRunning` is called once the process has started (key presses …);
    // `display` runs it in a window there, else it runs headless (see `headless`);
    // `beforeStart` runs in the new process just before the program (environment …).
    RunResult run(std::vector<std::string> args, int timeoutMs = 20000,
                  const std::function<void(pid_t)>& whileRunning = nullptr, const std::string& display = "",
                  const std::function<void()>& beforeStart = nullptr) {
        if (headless && display.empty()) args.insert(args.begin(), "--headless");
        return runIn(data, std::move(args), timeoutMs, whileRunning, display, beforeStart);
    }

    // The same with its outputs kept in `folder` (several runs at once each have one).
    static RunResult runIn(const fs::path& folder, std::vector<std::string> args, int timeoutMs = 20000,
                           const std::function<void(pid_t)>& whileRunning = nullptr,
                           const std::string& display = "", const std::function<void()>& beforeStart = nullptr) {
        fs::path outPath = folder / ".stdout", errPath = folder / ".stderr";
        // Emptied before the fork, so `whileRunning` never reads an earlier run's words.
        std::ofstream(outPath, std::ios::trunc);
        std::ofstream(errPath, std::ios::trunc);
        pid_t pid = fork();
        if (pid == 0) {
            int o = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            int e = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(o, 1);
            dup2(e, 2);
            if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
            if (beforeStart) beforeStart();
            std::vector<char*> argv;
            std::string exe = VALDRIN_EXE;
            argv.push_back(exe.data());
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(exe.c_str(), argv.data());
            _exit(127);
        }
        const auto start = std::chrono::steady_clock::now();
        if (whileRunning) whileRunning(pid);
        RunResult r;
        int status = 0;
        rusage usage{};
        auto deadline = start + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            pid_t w = wait4(pid, &status, WNOHANG, &usage);
            if (w == pid) {
                r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                break;
            }
            if (std::chrono::steady_clock::now() > deadline) {
                kill(pid, SIGKILL);
                wait4(pid, &status, 0, &usage);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        r.peakKiB = usage.ru_maxrss;
        r.elapsedMs = static_cast<long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
        r.out = readText(outPath);
        r.err = readText(errPath);
        return r;
    }

    RunResult runScript(int timeoutMs = 20000) { return run({data.string()}, timeoutMs); }

    // For programs that keep running: once their standard output or error holds
    // `text` (or after 15 s), lets them go on for `graceMs` more and ends them with
    // SIGTERM.
    std::function<void(pid_t)> terminateOnceSaid(const std::string& text, int graceMs = 500) {
        return [this, text, graceMs](pid_t pid) {
            auto said = [&] { return (readText(data / ".stdout") + readText(data / ".stderr")).find(text); };
            for (int t = 0; t < 15000 && said() == std::string::npos; t += 20)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            std::this_thread::sleep_for(std::chrono::milliseconds(graceMs));
            kill(pid, SIGTERM);
        };
    }

    // Pixel (x, y) of a PNG, y counted from the top as on screen.
    static Rgb8 pngPixel(const fs::path& png, int x, int y, int* width = nullptr, int* height = nullptr) {
        Rgb8 c;
        FIBITMAP* img = FreeImage_Load(FIF_PNG, png.c_str(), 0);
        if (!img) return c;
        int w = FreeImage_GetWidth(img), h = FreeImage_GetHeight(img);
        if (width) *width = w;
        if (height) *height = h;
        RGBQUAD q;
        if (x >= 0 && y >= 0 && x < w && y < h && FreeImage_GetPixelColor(img, x, h - 1 - y, &q))
            c = {q.rgbRed, q.rgbGreen, q.rgbBlue};
        FreeImage_Unload(img);
        return c;
    }
};

// An OBJ box of half size h around the origin, its faces counter-clockwise from outside.
inline std::string boxObj(float h) {
    std::string s;
    char line[96];
    for (int i = 0; i < 8; ++i) {
        snprintf(line, sizeof line, "v %g %g %g\n", i & 1 ? h : -h, i & 2 ? h : -h, i & 4 ? h : -h);
        s += line;
    }
    // Counter-clockwise seen from outside.
    s += "f 1 3 4\nf 1 4 2\nf 5 6 8\nf 5 8 7\nf 1 2 6\nf 1 6 5\nf 3 7 8\nf 3 8 4\nf 1 5 7\nf 1 7 3\nf 2 4 8\nf 2 8 6\n";
    return s;
}

inline bool near(const Rgb8& a, const Rgb8& b, int tol = 8) {
    return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
}

inline std::ostream& operator<<(std::ostream& os, const Rgb8& c) {
    return os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}
