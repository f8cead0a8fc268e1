// The operating-system layer: window and context, message queue, time, threads,
// diagnostics output and data files. Only platform/ includes GLFW or POSIX headers;
// the rest of the engine talks to the system through these functions.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// ---- window and context -------------------------------------------------------

// Where the frames go: a window on the display, an offscreen surface with no window
// and no input (EGL, Mesa's surfaceless platform), or the window when a display is
// reachable and the offscreen surface when none is.
enum class Surface : uint8_t { Window, Headless, WindowElseHeadless };

struct WindowRequest {
    Surface surface = Surface::Window;
    const char* title = "Valdrin";
    int left = 360, top = 140, width = 1200, height = 800;
    int colorBits = 24, alphaBits = 8, depthBits = 16, stencilBits = 8;
    int samples = 2;        // 0 = no multisampling
    bool visible = true;    // tests may open hidden windows
    // Where the window system's complaints go (one line each); null drops them.
    void (*report)(const char* text) = nullptr;
};

struct WindowResult {
    bool ok = false;
    bool multisample = false;   // false when the multisampled request had to be dropped
    int samples = 0;            // samples per pixel the context really has
    bool headless = false;      // the offscreen surface was asked for (or fallen back to)
};

// Opens the one window (or the offscreen surface) with its OpenGL context made
// current. When the request with samples fails it is retried without multisampling.
// Every call below acts on the offscreen surface while it is the one open: it
// "exists", has the requested size, swaps without presenting and has no messages.
WindowResult openWindow(const WindowRequest& request);
void closeWindow();
bool windowExists();
void makeContextCurrent();
void releaseContext();
void swapBuffers();
void clientSize(int& width, int& height);
void showWindow();
// The window's title; null puts back the title it was opened with.
void setWindowTitle(const char* title);

// Extension entry point of the current context, or null.
void* glProc(const char* name);
// The window-system extension string (GLX; EGL's for the offscreen surface).
const char* platformExtensions();
// The window system's swap-interval call: it goes through GLX_EXT_swap_control,
// GLX_MESA_swap_control or GLX_SGI_swap_control, the first one offered (the SGI
// variant cannot switch synchronisation off, so 0 leaves it as it is).
void setSwapInterval(int interval);
int swapInterval();

// ---- messages -----------------------------------------------------------------

// KeyUp and Char feed the inspector's text fields; the engine's own controls
// act on KeyDown only.
enum class MessageType : uint8_t {
    Size, Close, KeyDown, MouseMove, LeftDown, LeftUp, RightDown, RightUp, Wheel, KeyUp, Char
};

struct Message {
    MessageType type;
    int key = 0;        // KeyDown, KeyUp: virtual-key code; Char: the Unicode code point
    int x = 0, y = 0;   // mouse messages: client position (signed 16-bit range)
    int delta = 0;      // Wheel: scroll offset × 120
    int width = 0, height = 0;  // Size
};

// Takes the oldest waiting message; polls the window system when none is queued.
bool nextMessage(Message& msg);
// Queues a message as if the window system had sent it (the quit key posts Close).
void postMessage(const Message& msg);
// SIGINT and SIGTERM become a Close message, so Ctrl+C ends a run normally.
void installQuitSignals();
// True when a quit is waiting: SIGINT/SIGTERM, the window's close button, a posted
// Close, or the given quit key pressed. Long work on the render thread (a bake, a
// heavy frame) calls it between steps to end early; it polls the window system at
// most every 20 ms and leaves the messages queued for the message loop.
bool quitRequested(int quitKey);

// GLFW key code → virtual-key code (0 when the key has none).
int virtualKey(int glfwKey);

// ---- memory -------------------------------------------------------------------

// Freed heap memory is kept for reuse instead of going back to the system as soon as
// the top of the heap is free: the driver's per-draw buffers (llvmpipe's vertex and
// upload memory) were freed and grown again every frame, hundreds of page faults a
// frame on fresh pages. Up to 64 MiB of free heap stays.
void keepFreedMemory();

// ---- time and threads ---------------------------------------------------------

// Milliseconds of a monotonic clock counted from the first call, as a wrapping
// 32-bit value: small numbers keep full precision when a script reads them as floats.
uint32_t tickCount();
void sleepMs(int ms);
// A fixed clock (`valdrin --capture`): from this call on tickCount returns the value
// last set, on every thread, whatever the real time.
void useFixedClock(uint32_t tick);
bool fixedClock();

// ---- files ----------------------------------------------------------------------

// What changes when a file is written: its modification time and size (exists false
// when it is missing).
struct FileStamp {
    bool exists = false;
    int64_t modifiedNs = 0;
    int64_t size = 0;
    bool operator==(const FileStamp&) const = default;
};
FileStamp fileStamp(const std::string& path);
// Creates the folder when it is missing; true when it exists afterwards.
bool makeFolder(const std::string& path);
// Starts a detached thread running fn(arg) with the given stack size.
bool startThread(int (*fn)(void*), void* arg, size_t stackBytes);

// ---- diagnostics --------------------------------------------------------------

void debugOutput(const char* text);
// Hands the process's standard output to the caller as a stream of its own (a
// protocol spoken over it) and sends whatever else is written to standard output
// to standard error from then on. Null when that fails.
FILE* takeStandardOutput();
// True when bytes are waiting to be read from the stream's file (a client that sent
// more than was read); false for streams without a file.
bool inputWaiting(FILE* f);

// ---- files --------------------------------------------------------------------

// Folder of the running executable, ending in '/'.
std::string executableFolder();
// True when the path names a folder (following links).
bool isDirectory(const std::string& path);
// Opens a file, first under its exact name, then with the last path component
// matched case-insensitively in its folder. Null when neither exists. For reading
// only regular files are opened, without ever blocking: a folder, a FIFO or a device
// gives null, with why (when given) saying what it is; why also gets the reason when
// the file is there but cannot be opened.
FILE* openDataFile(const std::string& path, const char* mode, std::string* why = nullptr);
// True when openDataFile would find something under the name (whatever it is),
// without opening it.
bool dataFileExists(const std::string& path);
// Writes a whole file safely: the bytes go to a new file beside path, which then
// replaces path in one step (a failed or partial write leaves the old file as it
// was). The new file keeps the old one's permissions. False with why on failure.
bool replaceFile(const std::string& path, const void* data, size_t size, std::string& why);
// Whole text of a script file as text mode reads it: up to the first Ctrl-Z (0x1A),
// without a UTF-8 byte-order mark at the start, every CR LF turned into LF; false
// when it cannot be read. `why` (when given) gets the reason when the file is there
// but unreadable (a folder, no permission); it stays empty for a missing file.
bool readScriptText(const std::string& path, std::string& text, std::string* why = nullptr);
// The same for a text already in memory (an editor's buffer). When `dropped` is given
// it receives, in order, the offsets in `raw` of the bytes left out before the end:
// the byte-order mark's three and the CR of every CR LF.
std::string scriptTextOf(std::string_view raw, std::vector<int32_t>* dropped = nullptr);
// The names of the entries of a folder that are files (or links to files), sorted;
// empty when it cannot be read.
std::vector<std::string> folderFiles(const std::string& folder);

}  // namespace platform
