// Numbered PNG screenshots in the data folder.
#pragma once

#include <string>

struct Engine;

// The "save" command and the screenshot key: the picture is taken from the frame
// being completed, just before it is presented. Returns 1.
int saveScreenshot(Engine& e);
// Writes one file per pending request from the back buffer (end of frame).
void writePendingScreenshots(Engine& e);
// Reads the current viewport of the back buffer into the first free
// "<data folder>screen<n>.png"; returns the path written, or "" on failure.
std::string writeScreenshot(Engine& e);
