// The camera: transform and captured view (also used by the passes that render the
// scene into textures), the selection under the view centre, the scripted orbit
// ("setspin", "spincam") and camera collision with object boxes.
#pragma once

#include <array>

struct Engine;

enum class Eye { Right, Left };

// Loads the camera transform (mono): scale, rotations x, y, z, translation.
void applyCamera(Engine& e);
// One stereo eye: its half of the viewport and its transform, then captureView.
void applyEyeCamera(Engine& e, Eye eye);
// Reads the modelview matrix and viewport back, recomputes the frustum planes and
// clears the view-changed flag.
void captureView(Engine& e);
// The view changed: every object redoes its frustum test.
void markAllDirty(Engine& e);
// The object slot whose widened box holds the point under the view centre, or -1.
int pickCentre(Engine& e);
void spinCamera(Engine& e, float dyaw, float dpitch);
void setSpin(Engine& e, float yaw, float pitch);
// Keyboard movement into an object box keeps the coordinate it entered along.
int collideCamera(Engine& e, std::array<float, 3>& newT, const std::array<float, 3>& oldT);
