// Runs a piece of a test in a forked child held to limits, so a fault that would
// take all memory or hang ends the child, and reports what it said and how far its
// resident memory grew beyond what it started with.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

struct ChildRun {
    bool exited = false;     // false: killed by a limit or a signal
    int signal = 0;
    std::string said;        // what the body returned
    long growthKiB = 0;      // peak resident set minus the resident set at the start
};

struct ChildLimits {
    int cpuSeconds = 30;
    long addressSpaceMiB = 2048;   // not applied under the address sanitizer (its shadow)
    long fileBytes = -1;           // -1: no limit on the size of written files
};

inline bool underAddressSanitizer() {
#if defined(__SANITIZE_ADDRESS__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return true;
#endif
#endif
    return false;
}

inline long residentKiB() {
    long pages = 0, resident = 0;
    if (FILE* f = fopen("/proc/self/statm", "r")) {
        if (fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

inline ChildRun runInChild(const std::function<std::string()>& body, ChildLimits limits = {}) {
    ChildRun run;
    int fds[2];
    if (pipe(fds) != 0) return run;
    pid_t pid = fork();
    if (pid < 0) return run;
    if (pid == 0) {
        close(fds[0]);
        rlimit cpu{rlim_t(limits.cpuSeconds), rlim_t(limits.cpuSeconds)};
        setrlimit(RLIMIT_CPU, &cpu);
        if (!underAddressSanitizer()) {
            rlimit as{rlim_t(limits.addressSpaceMiB) << 20, rlim_t(limits.addressSpaceMiB) << 20};
            setrlimit(RLIMIT_AS, &as);
        }
        if (limits.fileBytes >= 0) {
            signal(SIGXFSZ, SIG_IGN);   // a write past the limit fails instead
            rlimit fsize{rlim_t(limits.fileBytes), rlim_t(limits.fileBytes)};
            setrlimit(RLIMIT_FSIZE, &fsize);
        }
        long start = residentKiB();
        std::string said = body();
        rusage self{};
        getrusage(RUSAGE_SELF, &self);
        std::string out = std::to_string(self.ru_maxrss - start) + "\n" + said;
        if (::write(fds[1], out.data(), out.size()) < 0) _exit(2);
        _exit(0);
    }
    close(fds[1]);
    std::string out;
    char buf[4096];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, size_t(n));
    close(fds[0]);
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return run;
    run.exited = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    run.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    size_t nl = out.find('\n');
    if (nl != std::string::npos) {
        run.growthKiB = std::atol(out.c_str());
        run.said = out.substr(nl + 1);
    }
    return run;
}
