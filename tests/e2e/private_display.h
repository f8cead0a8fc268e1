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
        // Display numbers spread by process id, so parallel tests do not race for the
        // same one; a server that does not answer is replaced by the next number.
        int first = 200 + static_cast<int>(getpid() % 600);
        for (int n = first; n < first + 20 && name_.empty(); ++n) {
            if (access(("/tmp/.X" + std::to_string(n) + "-lock").c_str(), F_OK) == 0) continue;
            if (start(n) && !xdotool("getdisplaygeometry").empty()) break;
            stop();
            name_.clear();
        }
    }
    ~PrivateDisplay() { stop(); }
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
    std::string waitForWindow(pid_t program, int timeoutMs = 20000) const {
        for (int t = 0; t < timeoutMs; t += 100) {
            std::string id = xdotool("search --pid " + std::to_string(program) + " --name '^Valdrin$'");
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
    // Starts Xvfb on display n and waits until it accepts connections.
    bool start(int n) {
        int fds[2];
        if (pipe(fds) != 0) return false;
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            std::string display = ":" + std::to_string(n), fd = std::to_string(fds[1]);
            int devnull = open("/dev/null", O_WRONLY);
            dup2(devnull, 1);
            dup2(devnull, 2);
            execlp("Xvfb", "Xvfb", display.c_str(), "-displayfd", fd.c_str(), "-screen", "0", "1920x1200x24",
                   "-noreset", "-nolisten", "tcp", nullptr);
            _exit(127);
        }
        close(fds[1]);
        char buf[32] = {};
        ssize_t got = read(fds[0], buf, sizeof buf - 1);
        close(fds[0]);
        if (got <= 0) return false;
        name_ = ":" + std::to_string(atoi(buf));
        return true;
    }
    void stop() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        pid_ = -1;
    }

    pid_t pid_ = -1;
    std::string name_;
};
