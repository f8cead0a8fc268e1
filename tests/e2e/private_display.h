// A private Xvfb server for tests that send real key and mouse events: with the
// program's window alone on its display, pointer and focus cannot reach another
// test's window.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

class PrivateDisplay {
public:
    PrivateDisplay() {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            std::string fd = std::to_string(fds[1]);
            int devnull = open("/dev/null", O_WRONLY);
            dup2(devnull, 1);
            dup2(devnull, 2);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1920x1200x24", "-noreset",
                   "-nolisten", "tcp", nullptr);
            _exit(127);
        }
        close(fds[1]);
        char buf[32] = {};
        ssize_t n = read(fds[0], buf, sizeof buf - 1);
        close(fds[0]);
        if (n > 0) name_ = ":" + std::to_string(atoi(buf));
    }
    ~PrivateDisplay() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    bool ok() const { return !name_.empty(); }
    const std::string& name() const { return name_; }

    // Runs an xdotool command line on this display; returns its standard output.
    std::string xdotool(const std::string& args) const {
        std::string cmd = "DISPLAY=" + name_ + " xdotool " + args + " 2>/dev/null";
        std::string out;
        if (FILE* p = popen(cmd.c_str(), "r")) {
            char buf[256];
            while (fgets(buf, sizeof buf, p)) out += buf;
            pclose(p);
        }
        return out;
    }

    // The program's window, waiting for it to appear; "" when it never does.
    std::string waitForWindow(int timeoutMs = 20000) const {
        for (int t = 0; t < timeoutMs; t += 100) {
            std::string id = xdotool("search --name '^Valdrin$'");
            if (!id.empty()) {
                id.resize(id.find('\n'));
                xdotool("windowfocus --sync " + id);
                return id;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return "";
    }

private:
    pid_t pid_ = -1;
    std::string name_;
};
