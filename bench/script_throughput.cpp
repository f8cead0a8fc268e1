// Command throughput of the real program, timed by the scene script itself: the
// script sends N `scene transp 0;` and one waiting status query, measures the time
// with its own `time`, and shows the milliseconds as the background colour of a
// screenshot (red × 256 + green), which this program reads back.
//   bench_script_throughput [runs] [commands] [valdrin] [extra scene commands]
// Run it under a display (xvfb-run -a -s "-screen 0 1920x1200x24 -noreset" …).
#include <FreeImage.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string sceneScript(int commands, const std::string& setup) {
    std::ostringstream s;
    s << setup << "sleep 1000;\n"
      << "t0 = time;\n"
      << "for (i = 0; i < " << commands << "; i++) scene transp 0;\n"
      << "s = status cCamPX(0);\n"
      << "d = time - t0;\n"
      << "hi = int(d / 256);\n"
      << "scene color(hi / 255, (d - hi * 256) / 255, 0);\n"
      << "scene save;\nscene stop;\n";
    return s.str();
}

// Runs the program on the folder; returns its standard error.
std::string runProgram(const std::string& exe, const fs::path& data) {
    fs::path err = data / ".stderr";
    pid_t pid = fork();
    if (pid == 0) {
        int fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, 1);
        dup2(fd, 2);
        execl(exe.c_str(), exe.c_str(), "--stats", data.c_str(), nullptr);
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    std::ifstream in(err);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Milliseconds the script measured, or -1.
int scriptMilliseconds(const fs::path& png) {
    FIBITMAP* img = FreeImage_Load(FIF_PNG, png.c_str(), 0);
    if (!img) return -1;
    RGBQUAD q{};
    FreeImage_GetPixelColor(img, 600, 400, &q);
    FreeImage_Unload(img);
    return q.rgbRed * 256 + q.rgbGreen;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    int runs = argc > 1 ? atoi(argv[1]) : 5;
    int commands = argc > 2 ? atoi(argv[2]) : 20000;
    std::string exe = argc > 3 ? argv[3] : (fs::path(argv[0]).parent_path() / ".." / "valdrin").string();
    std::string setup = argc > 4 ? std::string(argv[4]) + "\n" : "";
    FreeImage_Initialise(FALSE);
    char tmpl[] = "/tmp/valdrin-throughput-XXXXXX";
    if (!mkdtemp(tmpl)) return 1;
    fs::path data = tmpl;
    std::ofstream(data / "script.txt") << sceneScript(commands, setup);

    std::vector<double> rates, frames;
    for (int r = 0; r < runs; ++r) {
        fs::remove(data / "screen1.png");
        std::string err = runProgram(exe, data);
        int ms = scriptMilliseconds(data / "screen1.png");
        double frame = 0;
        size_t at = err.find("frame time median ");
        if (at != std::string::npos) frame = atof(err.c_str() + at + 18);
        if (ms <= 0) {
            fprintf(stderr, "run %d: no result\n%s", r + 1, err.c_str());
            continue;
        }
        double rate = commands / (ms / 1000.0);
        rates.push_back(rate);
        frames.push_back(frame);
        printf("run %d: %d commands in %d ms: %.0f a second (%.1f %% of 10,000); frame time median %.2f ms\n", r + 1,
               commands, ms, rate, rate / 100.0, frame);
        fflush(stdout);
    }
    fs::remove_all(data);
    FreeImage_DeInitialise();
    if (rates.empty()) return 1;
    printf("median of %zu runs: %.0f commands a second (%.1f %% of 10,000); frame time median %.2f ms\n", rates.size(),
           median(rates), median(rates) / 100.0, median(frames));
    return 0;
}
