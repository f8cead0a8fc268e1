// The language server as an editor meets it: `valdrin --lsp` as a child process on
// a 10,000-line script. Alternating rounds of (1) a change of one line and the time
// until its diagnostics arrive, (2) a completion request after "object o di" and
// the time until its answer, (3) `valdrin --check` of the same folder, the engine's
// own parse and checks, for comparison. Prints the medians and 95th percentiles of
// the wall times, and the server's CPU time (every thread) per change.
//   bench_language_server [rounds] [lines]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/lsp_client.h"

namespace fs = std::filesystem;
using Json = nlohmann::json;
using Clock = std::chrono::steady_clock;

namespace {

// A script as authors write them: functions, loops, element commands of every kind,
// loads of files that are there and one that is not, status queries, comments.
std::string sceneScript(int lines) {
    std::string s;
    char line[160];
    for (int i = 0; int(std::count(s.begin(), s.end(), '\n')) < lines; ++i) {
        switch (i % 12) {
            case 0: snprintf(line, sizeof line, "// part %d of the scene\n", i); break;
            case 1: snprintf(line, sizeof line, "o%d = load(\"crate\");\n", i % 50); break;
            case 2: snprintf(line, sizeof line, "object o%d position(%d, 0, -5);\n", i % 50, i); break;
            case 3: snprintf(line, sizeof line, "object o%d diffuse(1, 0.5, 0.%d);\n", i % 50, i % 10); break;
            case 4: snprintf(line, sizeof line, "for (k = 0; k < 3; k++) { light k position(k, %d, 0); }\n", i); break;
            case 5: snprintf(line, sizeof line, "if (status cObject(o%d)) { scene color(0.1, 0.2, 0.3); }\n", i % 50); break;
            case 6: snprintf(line, sizeof line, "f%d = new cFramer(o%d);\n", i % 20, i % 50); break;
            case 7: snprintf(line, sizeof line, "framer f%d position(0, %d, 1, 2);\n", i % 20, i); break;
            case 8: snprintf(line, sizeof line, "function step%d(a, b) { a = a + b * %d; }\n", i, i); break;
            case 9: snprintf(line, sizeof line, "step%d(1, 2);\n", i - 1); break;
            case 10: snprintf(line, sizeof line, "while (t < %d) { t = t + sin(t) * 2; sleep 10; }\n", i); break;
            default: snprintf(line, sizeof line, "t%d = load(\"planks\"); object o%d texture t%d;\n", i % 30, i % 50, i % 30); break;
        }
        s += line;
    }
    return s;
}

double cpuSecondsOf(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::vector<std::string> fields;
    std::string field;
    for (char c : text.substr(close + 2)) {
        if (c == ' ') {
            fields.push_back(field);
            field.clear();
        } else {
            field += c;
        }
    }
    // utime and stime are fields 14 and 15 of the line, 12 and 13 after the name.
    return fields.size() > 13 ? (std::stod(fields[11]) + std::stod(fields[12])) / double(sysconf(_SC_CLK_TCK)) : 0;
}

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double quantile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[size_t(q * double(v.size() - 1) + 0.5)];
}

// `valdrin --check DIR`: wall time, and the child's CPU time.
double runCheck(const std::string& exe, const std::string& folder, double& cpu) {
    rusage before{}, after{};
    getrusage(RUSAGE_CHILDREN, &before);
    fflush(stdout);
    const auto t0 = Clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        freopen("/dev/null", "w", stdout);
        execl(exe.c_str(), exe.c_str(), "--check", folder.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    const double wall = ms(Clock::now() - t0);
    getrusage(RUSAGE_CHILDREN, &after);
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    cpu = (seconds(after.ru_utime) - seconds(before.ru_utime) + seconds(after.ru_stime) - seconds(before.ru_stime)) * 1000;
    return wall;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 40;
    const int lines = argc > 2 ? std::max(10, atoi(argv[2])) : 10000;
    const std::string exe = VALDRIN_EXE;
    const fs::path folder = fs::temp_directory_path() / ("valdrin-lsp-bench-" + std::to_string(getpid()));
    fs::create_directories(folder);
    for (const char* f : {"crate.obj", "planks.png"}) fs::copy_file(fs::path(VALDRIN_DATA_DIR) / f, folder / f);
    const std::string script = sceneScript(lines);
    std::ofstream(folder / "script.txt") << script;
    const std::string uri = "file://" + (folder / "script.txt").string();

    LspChild lsp;
    if (!lsp.start(exe)) return 1;
    const int init = lsp.request("initialize", {{"capabilities", Json::object()}});
    lsp.responseTo(init);
    lsp.notify("initialized", Json::object());
    // The text with words begun on its last lines: a command word, then a name in an
    // expression (every variable and function of the top level is offered there).
    const std::string withWord = script + "object o1 di;\nt = s";
    const int lastLine = int(std::count(withWord.begin(), withWord.end(), '\n'));
    lsp.notify("textDocument/didOpen",
               {{"textDocument", {{"uri", uri}, {"languageId", "valdrin"}, {"version", 1}, {"text", withWord}}}});
    const Json first = lsp.diagnosticsFor(uri, 20000);
    printf("script: %d lines, %zu bytes; %zu diagnostics on open\n", lastLine + 1, withWord.size(),
           first["params"]["diagnostics"].size());

    // One line in the middle changes back and forth: a misspelt word, then right again.
    const size_t middle = withWord.find("diffuse", withWord.size() / 2);
    std::vector<double> change, changeCpu, complete, completeNames, check, checkCpu;
    int version = 1;
    size_t items = 0, names = 0;
    for (int r = 0; r < rounds; ++r) {
        std::string text = withWord;
        if (r % 2 == 0) text.replace(middle, 7, "difuse");
        const double cpu0 = cpuSecondsOf(lsp.pid());
        const auto t0 = Clock::now();
        lsp.notify("textDocument/didChange", {{"textDocument", {{"uri", uri}, {"version", ++version}}},
                                              {"contentChanges", Json::array({{{"text", text}}})}});
        const Json published = lsp.diagnosticsFor(uri, 20000);
        change.push_back(ms(Clock::now() - t0));
        changeCpu.push_back((cpuSecondsOf(lsp.pid()) - cpu0) * 1000);
        if (published.is_null()) return 1;

        auto ask = [&](int line, int character, std::vector<double>& times) {
            const auto t1 = Clock::now();
            const int id = lsp.request("textDocument/completion",
                                       {{"textDocument", {{"uri", uri}}}, {"position", {{"line", line}, {"character", character}}}});
            const Json answer = lsp.responseTo(id, 20000);
            times.push_back(ms(Clock::now() - t1));
            return answer["result"]["items"].size();
        };
        items = ask(lastLine - 1, 12, complete);
        names = ask(lastLine, 5, completeNames);

        double cpu = 0;
        check.push_back(runCheck(exe, folder.string(), cpu));
        checkCpu.push_back(cpu);
    }
    const int down = lsp.request("shutdown", nullptr);
    lsp.responseTo(down);
    lsp.notify("exit", nullptr);
    lsp.waitExit();
    fs::remove_all(folder);

    printf("%d rounds, alternated                      median ms   95th pct ms\n", rounds);
    printf("change -> diagnostics (wall)               %9.2f   %11.2f   (within 50 ms asked)\n", quantile(change, 0.5),
           quantile(change, 0.95));
    printf("  server CPU per change (every thread)     %9.2f   %11.2f   (clock ticks of %ld Hz, averaged: %.2f)\n",
           quantile(changeCpu, 0.5), quantile(changeCpu, 0.95), sysconf(_SC_CLK_TCK),
           [&] { double t = 0; for (double c : changeCpu) t += c; return t / double(changeCpu.size()); }());
    printf("completion after 'object o1 di' (wall)     %9.2f   %11.2f   (within 10 ms asked; %zu items)\n",
           quantile(complete, 0.5), quantile(complete, 0.95), items);
    printf("completion after 't = s' (wall)            %9.2f   %11.2f   (within 10 ms asked; %zu items)\n",
           quantile(completeNames, 0.5), quantile(completeNames, 0.95), names);
    printf("valdrin --check of the same folder (wall)  %9.2f   %11.2f   (a process of its own)\n", quantile(check, 0.5),
           quantile(check, 0.95));
    printf("  --check CPU                              %9.2f   %11.2f\n", quantile(checkCpu, 0.5), quantile(checkCpu, 0.95));
    return 0;
}
