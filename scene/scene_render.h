// One render of the scene from the current camera: the scene steps of a frame, and
// what the passes that render the scene into textures call.
#pragma once

struct Engine;

// Camera (mono), view capture when it changed, objects, then scene effects.
void renderScene(Engine& e);
// Lights, sky, opaque objects, shadows and CSG, transparent objects.
void drawSceneObjects(Engine& e);
// Flares and particles in the shared additive, depth-tested, non-writing state.
void drawSceneEffects(Engine& e);
// The alpha test the scene effects draw with: against the scene's alpha reference,
// or, without one, dropping only fragments of alpha 0.
void setEffectsAlphaTest(Engine& e);
