// Drawing objects: placement and frustum culling against the cached world corners
// (scene/object_culling.cpp), the full draw with its material passes and the flat
// draw of the glow effect (scene/object_draw.cpp, scene/object_passes.cpp), and the
// debug views of object geometry and animator paths (scene/object_debug_views.cpp).
#pragma once

struct Engine;
struct cObject;

// Pushes the modelview and applies the object's placement (fixed modes included).
// The caller pops.
void pushPlacement(const Engine& e, const cObject& obj);
// Frustum test of the object's world box, then of each mesh's box while the object
// is visible. Fixed objects are tested in the space they are drawn in.
void updateVisibility(const Engine& e, cObject& obj);
// Pass 0 draws the opaque material groups, pass 1 the transparent ones. Returns 1
// when the object was submitted, 0 when it is inactive or culled.
int drawObject(Engine& e, cObject& obj, int pass);
// One texture slot per group, unlit and flat (mode 1 environment, 2 lightmap,
// 3 emboss, 4 normal map, other base). Returns like drawObject.
int drawObjectFlat(Engine& e, cObject& obj, int mode);
// Geometry debug views 1 (boxes), 2 (vertex labels), 3 (face labels), drawn for
// every slot, active or not.
void drawObjectOverlay(Engine& e, const cObject& obj, int mode);

// The objects' frame hooks: the opaque pass (CSG operands excluded), the
// transparent pass, the debug overlays of views 1 to 3, and the dirty flags cleared
// after the swap.
void drawOpaqueObjects(Engine& e);
void drawTransparentObjects(Engine& e);
void drawObjectOverlays(Engine& e);
void clearDirtyFlags(Engine& e);
// The animators' hook of geometry view 4 (nothing in the other views): every
// animator's key path with labels.
void drawFramerPaths(Engine& e);
