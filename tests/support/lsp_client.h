// A client of `valdrin --lsp` for tests and benchmarks: the server runs as a child
// process on two pipes; messages go out framed and come back parsed, each read held
// to a deadline (a silent server fails the test instead of hanging it).
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

// Drives a language server as a child process whose standard input and output are two pipes. start
// forks and runs exe with --lsp; send frames JSON behind a Content-Length header, and request
// numbers ids upward. Incoming bytes pile up in buffer_ through fill, which waits only as long as
// a deadline allows; receive cuts one whole message off the front, and receiveUntil, responseTo
// and diagnosticsFor loop over it under one shared deadline. waitExit reaps the server and records
// its code; the destructor kills a server not yet recorded as ended.
class LspChild {
public:
    using Json = nlohmann::json;
    using Clock = std::chrono::steady_clock;

    // Starts `exe --lsp`; its standard error goes to errPath (or is kept when empty).
    bool start(const std::string& exe, const std::string& errPath = "") {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) return false;
        pid_ = fork();
        if (pid_ < 0) return false;
        if (pid_ == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            if (!errPath.empty()) {
                int e = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                if (e >= 0) dup2(e, 2);
            }
            // Without this the child would hold the write end itself and the server would never
            // see end of file after closeInput.
            close(in[1]);
            close(out[0]);
            execl(exe.c_str(), exe.c_str(), "--lsp", static_cast<char*>(nullptr));
            // An exec failure shows up as exit code 127 in waitExit.
            _exit(127);
        }
        // The parent drops the child's ends so a read of fromServer_ returns end of file once the
        // server exits.
        close(in[0]);
        close(out[1]);
        toServer_ = in[1];
        fromServer_ = out[0];
        // A write to a server that has exited then fails with an error, stopping sendRaw, instead
        // of the signal ending the test process.
        signal(SIGPIPE, SIG_IGN);
        return true;
    }

    ~LspChild() {
        if (toServer_ >= 0) close(toServer_);
        if (fromServer_ >= 0) close(fromServer_);
        if (pid_ > 0 && exitCode_ == kRunning) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }

    void sendRaw(const std::string& bytes) {
        for (size_t done = 0; done < bytes.size();) {
            ssize_t n = write(toServer_, bytes.data() + done, bytes.size() - done);
            // On error the rest of the message is not sent.
            if (n <= 0) return;
            done += size_t(n);
        }
    }
    void send(const Json& message) {
        const std::string body = message.dump();
        // The body's size() counts bytes, as the header needs even for UTF-8 text.
        sendRaw("Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
    }
    int request(const std::string& method, Json params) {
        // The first id is 1.
        const int id = ++lastId_;
        send({{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", std::move(params)}});
        return id;
    }
    void notify(const std::string& method, Json params) {
        send({{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}});
    }

    // The next message, or a null value when none came within timeoutMs.
    Json receive(int timeoutMs = 5000) {
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            const size_t headerEnd = buffer_.find("\r\n\r\n");
            if (headerEnd != std::string::npos) {
                const size_t at = buffer_.find("Content-Length:");
                // 15 is the length of "Content-Length:"; for "Content-Length: 42" the substring "
                // 42" parses to 42.
                const size_t length = at < headerEnd ? std::stoul(buffer_.substr(at + 15, headerEnd - at - 15)) : 0;
                // A partial body stays buffered until a later fill completes it.
                if (buffer_.size() >= headerEnd + 4 + length) {
                    // With exceptions off a malformed body yields a discarded value instead of
                    // throwing.
                    Json m = Json::parse(buffer_.substr(headerEnd + 4, length), nullptr, false);
                    buffer_.erase(0, headerEnd + 4 + length);
                    return m;
                }
            }
            // fill fails on timeout, a poll error or end of file.
            if (!fill(deadline)) return Json();
        }
    }
    // Messages until one satisfies `wanted` (returned), the others kept in `seen`.
    Json receiveUntil(const std::function<bool(const Json&)>& wanted, int timeoutMs = 5000,
                      std::vector<Json>* seen = nullptr) {
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            const int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
            // One deadline covers every message; each receive gets only the time left.
            if (left <= 0) return Json();
            Json m = receive(left);
            if (m.is_null()) return m;
            if (wanted(m)) return m;
            // Without seen, unmatched messages are dropped.
            if (seen) seen->push_back(std::move(m));
        }
    }
    Json responseTo(int id, int timeoutMs = 5000) {
        // A server-to-client request carries "method", so one that reuses the id is not taken for
        // the response.
        return receiveUntil([id](const Json& m) { return m.contains("id") && m["id"] == id && !m.contains("method"); },
                            timeoutMs);
    }
    Json diagnosticsFor(const std::string& uri, int timeoutMs = 5000) {
        return receiveUntil(
            [&](const Json& m) {
                return m.value("method", "") == "textDocument/publishDiagnostics" && m["params"].value("uri", "") == uri;
            },
            timeoutMs);
    }

    // The exit code once the server ended within timeoutMs, else -1.
    int waitExit(int timeoutMs = 5000) {
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (exitCode_ == kRunning && Clock::now() < deadline) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                // A signal is reported shell-style: SIGKILL, number 9, gives 137.
                exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                break;
            }
            usleep(2000);
        }
        return exitCode_ == kRunning ? -1 : exitCode_;
    }
    void closeInput() {
        close(toServer_);
        toServer_ = -1;
    }
    pid_t pid() const { return pid_; }

private:
    // Differs from any exit code, from 128 plus a signal, and from the -1 that waitExit returns on
    // timeout.
    static constexpr int kRunning = -1000;

    bool fill(Clock::time_point deadline) {
        const int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
        if (left <= 0) return false;
        pollfd p{fromServer_, POLLIN, 0};
        if (poll(&p, 1, left) <= 0) return false;
        char buf[65536];
        const ssize_t n = read(fromServer_, buf, sizeof buf);
        // Zero means the server closed its output.
        if (n <= 0) return false;
        buffer_.append(buf, size_t(n));
        return true;
    }

    pid_t pid_ = -1;
    int toServer_ = -1, fromServer_ = -1;
    int lastId_ = 0;
    int exitCode_ = kRunning;
    std::string buffer_;
};
