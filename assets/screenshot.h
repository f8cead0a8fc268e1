// Numbered PNG screenshots in the data folder.
#pragma once

#include <string>

struct Engine;

// The "save" command and the screenshot key: the picture is taken from the frame
// being completed, just before it is presented. While a request waits for that
// frame the script's commands are held (app/script_runner.cpp), so the picture
// shows the scene as it stood when "save" ran. Returns 1.
int saveScreenshot(Engine& e);
// Writes one file per pending request from the back buffer (end of frame).
void writePendingScreenshots(Engine& e);
// Reads the current viewport of the back buffer into the first free
// "<data folder>screen<n>.png"; returns the path written, or "" on failure (with a
// diagnostic line saying why).
std::string writeScreenshot(Engine& e);
// The current viewport of the back buffer as a 24-bit PNG at path, with the best
// compression, or the fastest (captured frames, written one per frame). False with
// why on failure; the file is written as writePngFile writes it.
bool writeBackBufferPng(const std::string& path, bool fast, std::string& why);
// A 24-bit picture (rows bottom-up, pitch bytes apart, blue, green, red) as a PNG
// file. The file is encoded whole in memory and replaces path only once it is
// written out: a failed write (a full disk) leaves the old file as it was. False
// with why (the reason, without the name) on failure.
bool writePngFile(const std::string& path, const uint8_t* bgr, int width, int height, int pitch, bool fast,
                  std::string& why);

// Screenshot numbers are searched from 1 up to this one.
constexpr int kMaxScreenshotNumber = 99999;
// The first n from 1 to limit for which "<folder>screen<n>.png" does not exist;
// -1 when every number is taken or the folder cannot hold such a name (why then
// says what went wrong).
int freeScreenshotNumber(const std::string& folder, int limit, std::string& path, std::string& why);
