// View frustum: six planes (a, b, c, d) kept in the engine record; a point is
// inside a plane when a·x + b·y + c·z + d > 0. Planes are not normalised.
#pragma once

struct Engine;

// Recomputes the planes from the current projection and modelview matrices.
void extractFrustum(Engine& e);
bool pointInFrustum(const Engine& e, const float p[3]);
