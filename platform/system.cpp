// Time, threads, diagnostics output and data files on POSIX.
#include "platform/platform.h"

#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <pthread.h>
#include <strings.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace platform {
namespace {

// Whole milliseconds from a clock that wall-clock changes do not move; the nanoseconds are
// truncated, so 2 s plus 999999 ns gives 2000.
uint64_t monotonicMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u;
}

// Taken when this namespace-scope constant is initialised; tickCount subtracts it so the values it
// returns start near zero.
const uint64_t epoch = monotonicMs();

// Allocated on the heap so it outlives startThread's stack frame; the new thread takes ownership
// of it.
struct ThreadStart {
    int (*fn)(void*);
    void* arg;
};

// The block is copied and freed before fn runs, so nothing leaks however long fn runs; fn's int
// result is discarded.
void* threadMain(void* p) {
    ThreadStart start = *static_cast<ThreadStart*>(p);
    delete static_cast<ThreadStart*>(p);
    start.fn(start.arg);
    return nullptr;
}

}  // namespace

namespace {
// The flag is stored after the tick and read with acquire, so any thread that sees it set also
// sees the tick stored with it.
std::atomic<bool> clockFixed{false};
std::atomic<uint32_t> fixedTick{0};
}  // namespace

// The subtraction is done in 64 bits and then truncated, so the value wraps to 0 after 2^32 ms
// (about 49.7 days).
uint32_t tickCount() {
    if (clockFixed.load(std::memory_order_acquire)) return fixedTick.load(std::memory_order_acquire);
    return static_cast<uint32_t>(monotonicMs() - epoch);
}

// Calling it again only replaces the tick; nothing here switches back to the real clock.
void useFixedClock(uint32_t tick) {
    fixedTick.store(tick, std::memory_order_release);
    clockFixed.store(true, std::memory_order_release);
}

bool fixedClock() { return clockFixed.load(std::memory_order_acquire); }

// stat follows links; a path that cannot be stat'ed, for whatever reason, gives exists false with
// zeros. For example, 2 s and 5 ns gives modifiedNs 2000000005.
FileStamp fileStamp(const std::string& path) {
    FileStamp f;
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return f;
    f.exists = true;
    f.modifiedNs = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    f.size = int64_t(st.st_size);
    return f;
}

// mkdir fails when the name is already taken, so isDirectory decides: an existing folder gives
// true, and a plain file with that name gives false. Parents are not created.
bool makeFolder(const std::string& path) { return mkdir(path.c_str(), 0777) == 0 || isDirectory(path); }

// Zero or a negative value only yields the processor. For example, 1500 becomes {1, 500000000};
// after a signal, nanosleep writes the time still left back into ts and the loop sleeps on.
void sleepMs(int ms) {
    if (ms <= 0) {
        sched_yield();
        return;
    }
    timespec ts{ms / 1000, long(ms % 1000) * 1000000L};
    while (nanosleep(&ts, &ts) != 0) {
    }
}

// The stack is raised to at least PTHREAD_STACK_MIN, and the thread is detached so nobody joins
// it. When pthread_create fails, the start block is freed here because the thread never got it.
bool startThread(int (*fn)(void*), void* arg, size_t stackBytes) {
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) return false;
    if (stackBytes < size_t(PTHREAD_STACK_MIN)) stackBytes = PTHREAD_STACK_MIN;
    pthread_attr_setstacksize(&attr, stackBytes);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    auto* start = new ThreadStart{fn, arg};
    pthread_t thread;
    int rc = pthread_create(&thread, &attr, threadMain, start);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        delete start;
        return false;
    }
    return true;
}

void debugOutput(const char* text) {
    fputs(text, stderr);
    fflush(stderr);
}

// A pipe or terminal is polled with a zero timeout, so the call never blocks.
bool inputWaiting(FILE* f) {
    const int fd = fileno(f);
    if (fd < 0) return false;
    // A file always polls readable: what waits is what lies past the offset.
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        const off_t at = lseek(fd, 0, SEEK_CUR);
        return at >= 0 && at < st.st_size;
    }
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, 0) > 0 && (p.revents & POLLIN) != 0;
}

// stdout is flushed first so its buffered bytes still reach the real output. dup keeps a
// descriptor for the original output, and dup2 then points descriptor 1 at standard error. If dup2
// fails, fclose also closes the duplicate.
FILE* takeStandardOutput() {
    fflush(stdout);
    const int own = dup(STDOUT_FILENO);
    if (own < 0) return nullptr;
    FILE* f = fdopen(own, "wb");
    if (!f) {
        close(own);
        return nullptr;
    }
    if (dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
        fclose(f);
        return nullptr;
    }
    return f;
}

// readlink does not terminate the text, hence the one byte held back and the explicit 0. Any
// failure falls back to the current folder.
std::string executableFolder() {
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return "./";
    buf[n] = 0;
    std::string path(buf);
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

bool isDirectory(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

namespace {

// The file an author means: the exact name when it is there, else the last path
// component matched case-insensitively in its folder (wood_LITE finds wood_lite.png).
// Empty when neither exists, with errno saying why (ENOENT, or EACCES for a folder
// that may not be searched).
std::string resolveDataPath(const std::string& path) {
    // An exact hit is returned unchanged. errno is saved because opendir and readdir may overwrite
    // it before the fallback reports failure.
    struct stat st;
    if (stat(path.c_str(), &st) == 0) return path;
    const int exactError = errno;
    size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // A path ending in '/' has no last component to match.
    if (name.empty()) {
        errno = exactError;
        return "";
    }
    // A path such as "/x" gives an empty folder, which means the root, and the result is rebuilt
    // as "/" plus the matched name.
    DIR* dir = opendir(folder.empty() ? "/" : folder.c_str());
    // Here errno is whatever opendir left, for example EACCES.
    if (!dir) return "";
    std::string found;
    while (dirent* e = readdir(dir)) {
        // The first case-insensitive match in readdir's order wins when several names differ only
        // in case.
        if (strcasecmp(e->d_name, name.c_str()) == 0) {
            found = e->d_name;
            break;
        }
    }
    closedir(dir);
    if (found.empty()) {
        errno = exactError;
        return "";
    }
    return (folder.empty() ? std::string() : folder) + "/" + found;
}

const char* fileKind(mode_t mode) {
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a plain file";
}

}  // namespace

bool dataFileExists(const std::string& path) { return !resolveDataPath(path).empty(); }

// Modes other than reading go straight to fopen under the exact name, with no case-insensitive
// lookup and no why.
FILE* openDataFile(const std::string& path, const char* mode, std::string* why) {
    if (mode[0] != 'r') return fopen(path.c_str(), mode);
    const std::string found = resolveDataPath(path);
    if (found.empty()) return nullptr;
    // Opened without blocking and kept only when it is a regular file: a FIFO or a
    // device named like an asset would otherwise stop the render thread for good.
    const int access = strchr(mode, '+') ? O_RDWR : O_RDONLY;
    // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; a '+' in the mode asks for
    // read-write access.
    const int fd = open(found.c_str(), access | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (why) *why = strerror(errno);
        return nullptr;
    }
    struct stat st;
    // On refusal errno is set to EISDIR or EINVAL, so readScriptText can tell this apart from a
    // missing file.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const bool folder = S_ISDIR(st.st_mode);
        if (why) *why = folder ? strerror(EISDIR) : std::string("not a regular file (") + fileKind(st.st_mode) + ")";
        close(fd);
        errno = folder ? EISDIR : EINVAL;
        return nullptr;
    }
    // Blocking mode is restored once the file is known to be regular, so later reads behave
    // normally.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    FILE* f = fdopen(fd, mode);
    if (!f) {
        if (why) *why = strerror(errno);
        close(fd);
    }
    return f;
}

// mkstemp swaps the X's for unique characters beside path, so the final rename stays within one
// folder.
bool replaceFile(const std::string& path, const void* data, size_t size, std::string& why) {
    std::string temp = path + ".XXXXXX";
    int fd = mkstemp(temp.data());
    if (fd < 0) {
        why = std::string("cannot create a file beside it: ") + strerror(errno);
        return false;
    }
    struct stat old {};
    mode_t mode;
    // For a new path the mode is read from umask, which can only be read by setting it, so it is
    // put straight back: a mask of 022 gives 0644.
    if (stat(path.c_str(), &old) == 0) {
        mode = old.st_mode & 07777;
    } else {
        mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    const char* p = static_cast<const char*>(data);
    size_t left = size;
    bool ok = true;
    // Partial writes advance the pointer, and an interrupted write is retried. A write that
    // returns 0 counts as out of space.
    while (ok && left > 0) {
        ssize_t n = write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            why = std::string("write failed: ") + (n < 0 ? strerror(errno) : "no space");
            ok = false;
            break;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    // fsync runs before the rename so the new contents are on disk before the name points to them.
    if (ok && (fchmod(fd, mode) != 0 || fsync(fd) != 0)) {
        why = std::string("cannot finish the new file: ") + strerror(errno);
        ok = false;
    }
    if (close(fd) != 0 && ok) {
        why = std::string("cannot close the new file: ") + strerror(errno);
        ok = false;
    }
    if (ok && rename(temp.c_str(), path.c_str()) != 0) {
        why = std::string("cannot replace it: ") + strerror(errno);
        ok = false;
    }
    // Any failure removes the temporary file; the old file is never touched before the rename.
    if (!ok) unlink(temp.c_str());
    return ok;
}

bool readScriptText(const std::string& path, std::string& text, std::string* why) {
    // errno is cleared so that a missing file (ENOENT) or no error at all leaves why empty.
    // Otherwise the reason from openDataFile is preferred over the bare errno text.
    errno = 0;
    std::string refused;
    FILE* f = openDataFile(path, "rb", &refused);
    if (!f) {
        if (why && errno != 0 && errno != ENOENT) *why = refused.empty() ? strerror(errno) : refused;
        return false;
    }
    std::string raw;
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) raw.append(buf, n);
    bool ok = !ferror(f);
    if (!ok && why) *why = strerror(errno);   // a folder opens, then fails to read
    fclose(f);
    // text is filled even after a read error, from the bytes read so far.
    text = scriptTextOf(raw);
    return ok;
}

// For example, raw "\xEF\xBB\xBFa\r\nb" gives "a\nb" with dropped {0, 1, 2, 4}. Without a Ctrl-Z,
// find gives npos and substr keeps everything.
std::string scriptTextOf(std::string_view raw, std::vector<int32_t>* dropped) {
    // Text mode as the scripts' home platform reads it: a Ctrl-Z ends the text (old
    // editors leave one at the end). A UTF-8 byte-order mark at the start is skipped
    // (common editors write one). Either would otherwise be a syntax error the author
    // cannot see.
    raw = raw.substr(0, raw.find('\x1A'));
    std::string text;
    text.reserve(raw.size());
    size_t i = 0;
    if (raw.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        i = 3;
        if (dropped) dropped->insert(dropped->end(), {0, 1, 2});
    }
    // Every CR LF pair becomes LF; a lone CR stays (the scanner rejects it).
    while (i < raw.size()) {
        size_t cr = raw.find('\r', i);
        if (cr == std::string_view::npos) cr = raw.size();
        text.append(raw.data() + i, cr - i);
        if (cr == raw.size()) break;
        // A CR as the very last byte has no LF after it, so it stays as a lone CR.
        if (cr + 1 < raw.size() && raw[cr + 1] == '\n') {
            if (dropped) dropped->push_back(int32_t(cr));
        } else {
            text += '\r';
        }
        // Only the CR is skipped; the LF is copied in the next round.
        i = cr + 1;
    }
    return text;
}

// "." and ".." are skipped, but other names beginning with a dot are kept.
std::vector<std::string> folderFiles(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return names;
    const std::string base = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    while (dirent* e = readdir(dir)) {
        if (e->d_name[0] == '.' && (e->d_name[1] == 0 || (e->d_name[1] == '.' && e->d_name[2] == 0))) continue;
        // Links, and entries whose type the filesystem does not report, are checked with stat,
        // which follows links; a dangling link is left out. The sort is by byte value.
        if (e->d_type != DT_REG && e->d_type != DT_LNK && e->d_type != DT_UNKNOWN) continue;
        struct stat st;
        if (e->d_type != DT_REG && (stat((base + e->d_name).c_str(), &st) != 0 || !S_ISREG(st.st_mode))) continue;
        names.push_back(e->d_name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

// glibc gives back free memory at the top of the heap only once it exceeds this threshold (64 <<
// 20 bytes).
void keepFreedMemory() { mallopt(M_TRIM_THRESHOLD, 64 << 20); }

}  // namespace platform
