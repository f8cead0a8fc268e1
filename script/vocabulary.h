// The command vocabulary: every word of every command class in the order the
// dispatcher tries them, the values each word reads and one line on what it does.
// One table for everyone who needs the words: the handlers (each checks its rows
// against its class's words when it compiles, so the two cannot drift), the
// dispatcher's new, delete and status, the reasons of unrecognised commands,
// `--check`, the editor's completion and the manual's command tables.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "script/command.h"

// The most values a command word reads. It is the length of CommandWord::values and the highest
// bit describeValueCounts looks at in a valueCounts mask. Scene's mask goes up to 5, for fade and
// the parameter words.
constexpr int kMaxCommandValues = 5;

// One row of a command table, written as a positional aggregate: word, values, description, then
// optionally fewest, names and alias. Unwritten value slots and trailing members keep their
// defaults. So {"update", {}, "..."} is a word with no values, fewest -1, no named class and no
// alias.
struct CommandWord {
    // The spelling matchWord looks for inside a name, and the one exactWord, nearestWords and the
    // description functions print.
    const char* word;
    // Names of the values the word reads, in order (after the element number for
    // element classes, from a0 for scene, skybox and radio); the unused ones null.
    const char* values[kMaxCommandValues];
    // Free text for the reader of a command; nothing in this header or in vocabulary.cpp parses
    // it.
    const char* description;
    // The fewest values worth giving: the ones left out read as 0, or as the default
    // the description names. -1: every value is needed.
    int8_t fewest = -1;
    // new, delete and status: the command class the word names; -1 for the others.
    int8_t names = -1;
    // Another spelling the manual gives, taken as this word (new cRadio is cRad).
    const char* alias = nullptr;
};

constexpr int valueCount(const CommandWord& w) {
    // Counts from the front up to the first null, so a name placed after a null would not be
    // counted. {"r", "g", "b"} gives 3 and {} gives 0. Being constexpr, it can check tables at
    // compile time.
    int n = 0;
    while (n < kMaxCommandValues && w.values[n]) ++n;
    return n;
}
constexpr int fewestValues(const CommandWord& w) {
    // A negative fewest means every value. New's cDeform (-1, one value) gives 1, cFramer (0)
    // gives 0, and cShadow (1 of 2) gives 1.
    return w.fewest < 0 ? valueCount(w) : w.fewest;
}

// What a name that matches none of a class's words is.
enum class OtherNames : uint8_t {
    // The general case: unrecognisedReason tries a suggestion, then a sentence naming what the
    // word is not.
    Unrecognised,  // a script error at run time
    // unrecognisedReason lists the six face names it looked for, and still appends a suggestion
    // when a skybox word is close.
    FaceSet,       // skybox: the name of six face images
    // Load's word table is empty, so no name in a load statement matches a word. The reason names
    // the accepted file extensions and gives no suggestion.
    AssetName,     // load: a file name without its extension
};

// A command class as the tables describe it. kCommandClasses holds one row per class.
// commandClassInfo finds a row by classId and commandClassByKeyword by keyword;
// unrecognisedReason, commandSignature and nearestWords read the other fields.
struct CommandClassInfo {
    // Compared as an int with commandClassInfo's argument and, in unrecognisedReason, with the
    // record's state.
    uint8_t classId;                     // CommandClass
    // Matched whole (not by containment) in commandClassByKeyword, and printed first in
    // commandSignature and in every unrecognised reason.
    const char* keyword;                 // the statement's first word: "object", "scene", "new" …
    // Null for scene, load, delete, new and status; every other row names its element type.
    const char* className;               // the element type ("cObject"), or null
    // An element class that is not a singleton has its element number printed in
    // unrecognisedReason. Singleton element classes (bloom, blur, glow) still show E in
    // commandSignature but leave the number out of the reason.
    bool element;                        // an element number comes before the word
    bool singleton;                      // one element at most: the number, if any, is ignored
    // Example: light's valuesMask({1, 3}) sets bits 1 and 3, value 10.
    uint16_t valueCounts;                // bit n set: the grammar takes n values
    // matchWord walks this span in order; load's span is empty.
    std::span<const CommandWord> words;  // in matching order
    // Chooses unrecognisedReason's message: AssetName only for load, FaceSet only for skybox,
    // Unrecognised for the rest.
    OtherNames otherNames;
    const char* description;
};

constexpr uint16_t valuesMask(std::initializer_list<int> counts) {
    uint16_t m = 0;
    // Sets bit c for each count: {0, 1, 2} gives 7 and {1} gives 2. Counts must stay below 16 to
    // fit the 16 bits.
    for (int c : counts) m = uint16_t(m | (1u << c));
    return m;
}

// Rows of a handler (anything with a `word`) follow a class's words exactly, in order.
template <class Row, std::size_t N>
constexpr bool rowsFollow(const Row (&rows)[N], std::span<const CommandWord> words) {
    // A length difference fails before any word is compared. After that the words are compared
    // pair by pair, so the same words in another order also fail. Being constexpr, the check can
    // sit in a static_assert.
    if (N != words.size()) return false;
    for (std::size_t i = 0; i < N; ++i)
        if (std::string_view(rows[i].word) != words[i].word) return false;
    return true;
}

// ---- the tables, in matching order ----------------------------------------------

inline constexpr CommandWord kSceneWords[] = {
    {"start", {}, "keeps the engine running (only useful before a pending stop is seen)"},
    {"stop",
     {},
     "ends the run: no further frame is drawn and the program shuts down (a save just before still "
     "writes its file)"},
    {"draw", {"switch"}, "1: solid triangles, 0: wireframe lines, for new objects and every existing one"},
    {"fogrange", {"start", "end"}, "linear fog from start to end; equal values switch fog off"},
    {"fogcolor", {"r", "g", "b"}, "background and fog colour"},
    {"fov", {"degrees"}, "vertical field of view; 0 gives 60"},
    {"clip", {"near", "far"}, "depth range; a near value below 1 becomes 1"},
    {"camera", {"near", "far", "fov"}, "depth range and vertical field of view"},
    {"color", {"r", "g", "b"}, "background colour (also the fog colour)"},
    {"fade",
     {"r", "g", "b", "alpha", "step"},
     "draws a full-screen quad of that colour whose alpha changes by step at most every 20 ms until it "
     "reaches 0 or 1; while a fade runs, a second fade only advances it"},
    {"size",
     {"width", "height"},
     "render into the lower-left width x height pixels; negative values take the whole window"},
    {"save",
     {},
     "writes screenN.png (the first free N from 1 to 99999) in the data folder (a write that fails says "
     "so in one line and leaves no partial file), the scene as it stands "
     "at this point of the script: the commands after save wait until that frame is drawn and "
     "captured, then run in the next round (so save; color(...); save; gives two different pictures, "
     "and two saves in a row two files of the same picture)"},
    {"cleanup",
     {},
     "deletes every element, light and the cube-map texture (the font stays, so the F overlay keeps its "
     "text); the script goes on"},
    {"swaptex", {"slot1", "slot2"}, "exchanges the lookup names of two texture slots"},
    {"geometry", {"mode"}, "debug view: 1 boxes, 2 vertex labels, 3 face labels, 4 animator paths, 0 off"},
    {"wantfps", {"rate"}, "target frame rate; 100 or more means no pacing"},
    {"setspin", {"yaw", "pitch"}, "places the camera on an orbit around the origin at its current distance"},
    {"spincam", {"dyaw", "dpitch"}, "turns the camera along its orbit"},
    {"position", {"x", "y", "z"}, "camera position (stored as -x, -y, z)"},
    {"rotation", {"x", "y", "z"}, "camera rotation in degrees (stored as -x, y, z)"},
    {"tfilter",
     {"mode"},
     "filtering of textures loaded later: 0 nearest, 1 linear, 2 mipmaps, 3 anisotropic, 4 anisotropic "
     "mipmaps, 5 trilinear, 6 trilinear anisotropic; other values act as 2. Without anisotropic "
     "filtering (a driver without it, or llvmpipe before Mesa 25.1, whose anisotropic sampler can "
     "stall a frame for minutes) each anisotropic mode acts as its plain twin"},
    {"transp", {"alpha"}, "alpha-test reference for effects and alpha-tested objects (0: off)"},
    {"keybd", {"switch"}, "built-in keyboard and mouse controls on or off (Escape always quits)"},
    {"speed", {"move", "turn"}, "camera step per movement key and degrees per turn key or mouse pixel"},
    {"focus", {"value"}, "-1: the mouse turns the camera, -2: it orbits it, a slot: it turns that object"},
    {"collide", {"switch"}, "keyboard movement stops at object boxes"},
    {"cubemap", {}, "loads the environment cube map from CUBEMAP_right, _left, _top, _bottom, _back, _front"},
    {"shader", {"object", "program"}, "attaches an ARB vertex program to an object"},
    {"vprog", {"object", "program"}, "attaches an ARB vertex program to an object"},
    {"fprog", {"object", "program"}, "attaches an ARB fragment program to an object"},
    {"glsl",
     {"any", "program"},
     "makes a GLSL program current (the program is the second value: scene glsl(0, p);)"},
    {"shadparm", {"program", "x", "y", "z", "w"}, "local parameter 0 of an ARB vertex program"},
    {"vpparm", {"program", "x", "y", "z", "w"}, "local parameter 0 of an ARB vertex program"},
    {"fpparm", {"program", "x", "y", "z", "w"}, "local parameter 0 of an ARB fragment program"},
};

// Object values start after the element number. Counts here run from 0 (update, lmreset) to 4
// (vertex, matrix), the range object's valueCounts allows. range is the one row with fewest set
// (0), so describeTakes reports it as taking 0 to 3 values. shader and vprog are separate rows
// with one meaning, and both must appear in a handler's rows for rowsFollow.
inline constexpr CommandWord kObjectWords[] = {
    {"active", {"switch"}, "drawn, picked and followed by lights only while active (0.5 is off)"},
    {"update", {}, "redo the visibility test next frame"},
    {"diffuse", {"r", "g", "b"}, "diffuse colour of every material (alpha unchanged)"},
    {"ambient", {"r", "g", "b"}, "ambient colour of every material"},
    {"specular", {"r", "g", "b"}, "specular colour of every material"},
    {"blend",
     {"alpha"},
     "opacity of every material; below 1 the object is drawn in the transparent pass from then on"},
    {"alpha", {"switch"}, "take part in the transparent pass"},
    {"lighted", {"switch"}, "lit by the scene's lights (objects are unlit by default)"},
    {"smooth", {"switch"}, "smooth shading"},
    {"fog", {"switch"}, "fogged"},
    {"drawmode", {"switch"}, "1 triangles, 0 lines"},
    {"lmmode", {"switch"}, "the lightmap modulates (else it adds)"},
    {"envmode", {"switch"}, "the environment map adds (else it modulates)"},
    {"bumplevel", {"value"}, "emboss shift (default 0.008)"},
    {"texture", {"texture"}, "base texture of every material (an id from load)"},
    {"deftex",
     {"texture", "kind"},
     "a texture of every material: kind 1 environment, 2 lightmap, 3 emboss, "
     "4 normal map, other base"},
    {"mattex", {"mesh", "material", "texture"}, "base texture of one material"},
    {"matcolr", {"mesh", "material", "value"}, "red of one material's diffuse colour (-1 leaves it)"},
    {"matcolg", {"mesh", "material", "value"}, "green of one material's diffuse colour (-1 leaves it)"},
    {"matcolb", {"mesh", "material", "value"}, "blue of one material's diffuse colour (-1 leaves it)"},
    {"matcola", {"mesh", "material", "value"}, "alpha of one material's diffuse colour (-1 leaves it)"},
    {"cull",
     {"value"},
     "0 counter-clockwise front faces, 1 clockwise (normals flip); asking for the winding already set "
     "(or any other value) switches culling and the frustum test off"},
    {"test", {"switch"}, "frustum test"},
    {"mask", {"switch"}, "depth writes"},
    {"transp", {"switch"}, "alpha test against scene transp"},
    {"tmode", {"mesh", "mode"}, "blend mode 2-10 of a mesh (-1: every mesh; mode 9 is refused)"},
    {"range", {"start", "end", "speed"}, "accepted; has no effect", 0},
    {"position", {"x", "y", "z"}, "placement (stored with z negated)"},
    {"rotation", {"x", "y", "z"}, "degrees about x, then y, then z (z negated)"},
    {"scale", {"factor"}, "multiplies the vertices (permanent, cumulative)"},
    {"matrix", {"switch", "x", "y", "z"}, "scale applied when drawing only"},
    {"fixed", {"mode"}, "0 world, 1 keeps its offset from the camera, 2 drawn in eye space"},
    {"lmreset", {}, "lightmaps use the mesh's texture coordinates again"},
    {"vertex", {"index", "x", "y", "z"}, "moves a vertex of the first mesh (as given, no z negation)"},
    {"x_value", {"index", "value"}, "x of a vertex of the first mesh"},
    {"y_value", {"index", "value"}, "y of a vertex of the first mesh"},
    {"z_value", {"index", "value"}, "z of a vertex of the first mesh"},
    {"x_array", {"from", "to", "value"}, "x of the first mesh's vertices from .. to - 1"},
    {"y_array", {"from", "to", "value"}, "y of the first mesh's vertices from .. to - 1"},
    {"z_array", {"from", "to", "value"}, "z of the first mesh's vertices from .. to - 1"},
    {"shader", {"program"}, "attaches an ARB vertex program (an id from load)"},
    {"vprog", {"program"}, "attaches an ARB vertex program (an id from load)"},
    {"fprog", {"program"}, "attaches an ARB fragment program (an id from load)"},
    {"glsl", {"program"}, "attaches a GLSL program (an id from load)"},
};

// Every light word takes 1 or 3 values, exactly the counts light's valueCounts allows. A word with
// another count would also need its bit added in kCommandClasses.
inline constexpr CommandWord kLightWords[] = {
    {"active", {"switch"}, "switches the light on or off"},
    {"diffuse", {"r", "g", "b"}, "diffuse colour"},
    {"ambient", {"r", "g", "b"}, "ambient colour"},
    {"specular", {"r", "g", "b"}, "specular colour"},
    {"position",
     {"x", "y", "z"},
     "position (a free light's z is negated); a following light moves to its object every frame while "
     "that object is active and visible"},
    {"object", {"slot"}, "follows another object (-1: free)"},
    {"exponent", {"value"}, "spot exponent"},
    {"cutoff", {"degrees"}, "spot cutoff angle"},
    {"attenuation", {"value"}, "constant attenuation"},
    {"direction",
     {"x", "y", "z"},
     "spot direction, as given (no z negation), turned by the camera of the frame drawn before the "
     "command runs, and fixed to the view from then on; commands before the first frame (a script's "
     "start) are under no camera, so their direction is in the view's own axes: let a frame be drawn "
     "first (sleep 100;) for a direction in the scene's"},
};

// total comes before totalkeys. A name that contains totalkeys also contains total, so matchWord
// selects total for it, while exactWord finds totalkeys. Both rows read the same values.
inline constexpr CommandWord kFramerWords[] = {
    {"active", {"switch"}, "runs or pauses"},
    {"object", {"slot"}, "the target (-1: the camera)"},
    {"speed", {"ms"}, "milliseconds per frame (default 10)"},
    {"loop", {"switch"}, "starts again after the last key"},
    {"start", {}, "plays from frame 0 (adds a closing key one frame after the last, once)"},
    {"total", {"n", "step"}, "appends n keys, each step frames after the previous"},
    {"totalkeys", {"n", "step"}, "appends n keys, each step frames after the previous"},
    {"addkey", {"step"}, "appends one key step frames after the previous (the first key is frame 0)"},
    {"frames", {"key", "frame"}, "frame number of a key"},
    {"position", {"key", "x", "y", "z"}, "position of a key (script coordinates)"},
    {"rotation", {"key", "x", "y", "z"}, "rotation of a key in degrees"},
    {"trimangle", {"tension"}, "curve tension of the rotations (default 0.7)"},
    {"trimpos", {"tension"}, "curve tension of the positions (default 0.7)"},
    {"freeangle", {"switch"}, "animates the positions only"},
};

// The counts here, 1 to 4 (object 2, blend and scale 4), are exactly deform's valueCounts. That
// mask has no 0, so every deform statement gives values.
inline constexpr CommandWord kDeformWords[] = {
    {"active", {"switch"}, "runs or stops"},
    {"object", {"slot", "ms"}, "binds to another object and sets the interval"},
    {"speed", {"ms"}, "interval between steps (default 10)"},
    {"spin", {"x", "y", "z"}, "degrees added to the rotation each step"},
    {"position", {"x", "y", "z"}, "units added to the position each step"},
    {"blend",
     {"r", "g", "b", "a"},
     "added to the first material's colour each step; every material then takes that colour (fading "
     "below 1 makes the object transparent)"},
    {"scale",
     {"x", "y", "z", "step"},
     "multiplies the vertices by (x, y, z) each step; every non-zero factor grows by step, so growth "
     "compounds; a 0 factor flattens that axis"},
};

// The words take 1 or 3 values after the element number. size reads one value and does nothing
// with it, yet as a row it still has to appear in the handler for rowsFollow.
inline constexpr CommandWord kTexgfxWords[] = {
    {"active", {"switch"}, "on or off (0.5 is off)"},
    {"defobj", {"object", "mesh", "material"}, "the material to animate (default 0, 0, 0)"},
    {"shift",
     {"du", "dv", "ms"},
     "adds du to every u and dv to every v of the mesh every ms milliseconds (permanent)"},
    {"size", {"any"}, "accepted; has no effect"},
    {"addtex", {"texture"}, "appends a texture to the cycle (at most 999)"},
    {"change",
     {"ms"},
     "cycle period (default 10 ms); the cycle runs once a texture was added"},
    {"position",
     {"x", "y", "z"},
     "the render camera's translation as the camera stores it: position(-x, -y, z) puts the eye at the "
     "script point (x, y, z), as scene position(x, y, z) would; for cube maps: factors on the main "
     "camera's translation (1, -1, 1 mirrors the eye in the plane y = 0), or 0, 0, 0 (the default) for "
     "the object's centre"},
    {"angle", {"x", "y", "z"}, "the render camera's rotation in degrees"},
    {"reflect",
     {"ms", "unused", "fov"},
     "renders every ms milliseconds (default 10) with that field of view (-1: the scene's)"},
    {"target",
     {"value"},
     "the texture replaced: 1 environment, 2 lightmap, 3 emboss, 4 normal map, 999 cube map, 1000 + n "
     "texture n"},
};

// The counts 0 to 3 are exactly water's valueCounts; sorttriangles is the one word here without
// values.
inline constexpr CommandWord kWaterWords[] = {
    {"active",
     {"switch"},
     "runs or freezes (the value is truncated: 0.5 is off)"},
    {"defobj",
     {"object", "mesh"},
     "binds to another mesh (the same mesh again changes nothing; a mesh that does not exist is "
     "ignored); intervals of 0 or less become 10"},
    {"speed",
     {"step", "drop"},
     "step and drop intervals in milliseconds (default 10, 10); 0 steps on every frame"},
    {"wave",
     {"shape", "height", "stiffness"},
     "the disturbance: 0 a 2 x 2 block, 1 a line from the column to the row's end, 2 one vertex, any "
     "other value none; the height it sets (default 30); stiffness (default 0.02, 0 lets nothing "
     "spread)"},
    {"coord",
     {"column", "row"},
     "where the disturbance falls; -1 (the default) picks a random place each time. Vertices outside "
     "the grid are not lifted; a grid narrower than two columns gets no random drops"},
    {"sorttriangles",
     {},
     "rewrites the mesh's first material as grid quads: triangle pairs (k, k+1, k+W+1), (k, k+W+1, "
     "k+W) for k = 0, 1, ... (k runs on across row ends; an odd last triangle stays, and so do pairs "
     "that would reach past the mesh's vertices)"},
};

// sortfaces and update take no values and addimpulse takes four, so fluid's valueCounts spans 0 to
// 4. The keyword is 'fluide', and new, delete and status name the class 'cFluide'.
inline constexpr CommandWord kFluidWords[] = {
    {"active", {"switch"}, "runs or freezes (any value other than 0 is on)"},
    {"defobj", {"object", "mesh"}, "binds to that mesh, only when not bound yet"},
    {"speed", {"ms"}, "step interval (default 10)"},
    {"duration", {"ms"}, "oscillators on again, for this long from the next update (default 2000)"},
    {"wavetime", {"t"}, "time step of the integration and of the phase (default 0.004)"},
    {"waveweight",
     {"w"},
     "divisor of the neighbour term (default 0.0002); 0 switches the term off"},
    {"addimpulse",
     {"row", "column", "amplitude", "frequency"},
     "makes cell row * W + column an oscillator (ignored outside the mesh)"},
    {"addperturb",
     {"row", "column", "height"},
     "sets that vertex's height once: a kick its neighbours feel in the next step"},
    {"sortfaces",
     {},
     "rewrites the mesh's first material as grid quads, as sorttriangles of water does"},
    {"update", {}, "one more update now"},
};

// Every particle word takes 1, 3 or 4 values, the three counts particle's valueCounts allows.
// single and offset are the four-value words, each with an index first.
inline constexpr CommandWord kParticleWords[] = {
    {"active", {"switch"}, "drawn and simulated"},
    {"total",
     {"n"},
     "pool size (0 .. 65535; negative values wrap); every particle is born again. Refused, with a "
     "diagnostic, when every pool together would pass the particles' memory budget of 256 MiB (about "
     "740,000 particles of 360 bytes): the pool stays as it was"},
    {"rgb1",
     {"r", "g", "b"},
     "colour at birth (also recolours immortal particles at once)"},
    {"rgb2", {"r", "g", "b"}, "colour at the end of life"},
    {"size", {"value"}, "half edge of each quad (default 10)"},
    {"test",
     {"switch"},
     "1 depth-tested (default); 0 drawn over everything, and a free emitter out of view is skipped"},
    {"blend",
     {"switch"},
     "1 additive (default), 0 normal alpha blending"},
    {"texture", {"texture"}, "the particle image (an id from load; 0 untextured)"},
    {"life",
     {"ticks"},
     "longest life (default 20; below 1 counts as 1)"},
    {"dead",
     {"switch"},
     "0: particles never age (immortal)"},
    {"direct", {"x", "y", "z"}, "added to each particle's position per tick"},
    {"accel", {"x", "y", "z"}, "added to each particle's drift per tick"},
    {"radius", {"value"}, "scale of the random velocity"},
    {"speed", {"ms"}, "milliseconds per tick (default 10)"},
    {"volume",
     {"x", "y", "z"},
     "birth box of edges 2x, 2y, 2z around the emitter, on whole-unit offsets (negative values give a "
     "point)"},
    {"casual", {"switch"}, "each birth takes a random start colour"},
    {"single",
     {"i", "x", "y", "z"},
     "births particle i now at the emitter + (x, y, z); from then on rebirths keep each particle's "
     "place and colour"},
    {"space",
     {"value"},
     "attached emitters: 0 particles live in the world, anything else in the object's space (the "
     "default)"},
    {"add", {"object", "mesh", "vertex"}, "rides on an object: adds a point at that vertex (up to 998)"},
    {"offset", {"i", "x", "y", "z"}, "moves point i from its vertex (whole units)"},
    {"position", {"x", "y", "z"}, "emitter position (z negated)"},
    {"rotation",
     {"x", "y", "z"},
     "degrees about x, y, z, turning a free emitter's particles about the origin"},
};

// offset precedes set. A name 'offset' contains 'set', so with set first matchWord would select
// set for it.
inline constexpr CommandWord kFlareWords[] = {
    {"active", {"switch"}, "drawn"},
    {"test",
     {"mode"},
     "0 no test (drawn over everything); 1 out of view skipped, depth-tested; 2 (default) out of view "
     "skipped, the depth under the source read back and the flare faded in and out (1 when the "
     "engine's occlusion test is off)"},
    {"speed",
     {"ms"},
     "fade period: the visibility moves by 255 / ms (at least 1) every ms milliseconds; below 1 counts "
     "as 1"},
    {"color", {"r", "g", "b", "a"}, "sprite and chain colour"},
    {"size", {"value"}, "half edge of the sprite"},
    {"texture",
     {"texture"},
     "adds an image to the sprite's cycle (up to 999) and starts it again at the first"},
    {"change", {"ms"}, "period of the texture cycle (default 10; 0 keeps the current image)"},
    {"position", {"x", "y", "z"}, "source position (z negated)"},
    {"add", {"object", "mesh", "vertex"}, "rides on an object: adds a vertex (up to 999)"},
    {"offset", {"i", "x", "y", "z"}, "moves point i from its vertex (whole units)"},
    {"lens",
     {"strength", "glare", "segments", "filled"},
     "chain strength (0: no chain), glare weight, rim segments of each element, discs (not 0) or rings"},
    {"set", {"type"}, "chain arrangement 0 .. 5; other values draw the glare only"},
};

// Skybox is not an element class, so its values start at a0. Its words take 1 or 3 values, and its
// valueCounts also allows 0.
inline constexpr CommandWord kSkyboxWords[] = {
    {"active", {"switch"}, "drawn"},
    {"size",
     {"value"},
     "half edge := value / 2 (whole units; a negative size mirrors the cube)"},
    {"rotation", {"x", "y", "z"}, "degrees about x, y, z, after the camera's turn"},
    {"color", {"r", "g", "b"}, "tint of the faces"},
};

// Blur, glow and bloom are element classes marked singleton: their words follow an element number
// that is ignored. Each table starts with active.
inline constexpr CommandWord kBlurWords[] = {
    {"active", {"switch"}, "on or off"},
    {"color",
     {"r", "g", "b", "a"},
     "colour the last frame is drawn with (default 0.5, 0.5, 0.5, 1: trails halve every frame; 1, 1, "
     "1, 1 never fades; 0, 0, 0, 1 shows no trails)"},
    {"duration", {"frames"}, "captures every that many frames (0 and 1: every frame)"},
    {"scale",
     {"width", "height"},
     "half size of the replayed frame (1, 1 covers the view; 0.5, 0.5 half size in the middle)"},
};

// numelems and offset set parts of what settings sets in one statement.
inline constexpr CommandWord kGlowWords[] = {
    {"active", {"switch"}, "on or off"},
    {"color", {"r", "g", "b", "a"}, "a: weight of each blurred copy (default 0.3); r, g, b do nothing"},
    {"settings",
     {"size", "copies", "spacing"},
     "edge of the glow texture (default 512, used when the texture is made, rounded down to a power of "
     "two), copies per direction, spacing"},
    {"numelems",
     {"copies"},
     "blurred copies per direction (default 4; 0 adds nothing, 1 adds the glow picture times the "
     "weight squared)"},
    {"offset", {"spacing"}, "copies lie spacing / 2 texels apart (default 2)"},
};

// As for glow, numelems and offset set parts of what settings sets; color here takes four values
// like blur's and glow's.
inline constexpr CommandWord kBloomWords[] = {
    {"active",
     {"switch"},
     "on or off; stays off where the driver lacks GL_ARB_multitexture or GL_ARB_texture_env_combine"},
    {"color",
     {"r", "g", "b", "a"},
     "threshold subtracted before the brightness is doubled (default 0.5 each; 1, 1, 1, 1 extracts "
     "nothing; 0, 0, 0, 1 doubles the whole picture)"},
    {"fullscreen",
     {"switch"},
     "1: works on the previous finished frame after it is shown (one frame behind, no second drawing "
     "of the scene); 0 (default): draws the scene a second time, small, before the frame"},
    {"settings", {"size", "copies", "spacing"}, "edge of the working texture, copies per direction, spacing"},
    {"numelems", {"copies"}, "blurred copies per direction (default 4)"},
    {"offset", {"spacing"}, "copies lie spacing / 2 texels apart (default 2)"},
};

// defobj is tried before active here, the one table in which active is not first apart from the
// value-only classes.
inline constexpr CommandWord kShadowWords[] = {
    {"defobj", {"object", "caster"}, "the object followed and the caster (negative: the object itself)"},
    {"active",
     {"any"},
     "switches it on (it cannot be switched off: delete it) when the caster is below the object count "
     "and a light exists (not while lightmaps are baked)"},
    {"color", {"r", "g", "b", "a"}, "darkening colour (default 0, 0, 0, 0.6)"},
    {"nolight", {"switch"}, "also casts from lights that are switched off"},
    {"volume",
     {"switch"},
     "draws the volumes themselves (only their front faces count), to inspect them"},
    {"setlen",
     {"n"},
     "length of the volume: its far end lies n + 1 times as far from the light as the silhouette "
     "(default 100)"},
};

// object1 and object2 each take one slot, while settings sets both objects and the mode at once.
inline constexpr CommandWord kCsgWords[] = {
    {"active",
     {"any"},
     "switches it on when both objects exist (not while lightmaps are baked)"},
    {"settings",
     {"a", "b", "mode"},
     "new objects and mode (0 difference, else intersection); switches the element off until the next "
     "active"},
    {"opmode", {"mode"}, "0: a without b; any other value: a and b"},
    {"object1", {"slot"}, "the base object a"},
    {"object2", {"slot"}, "the tool object b"},
};

// Radio has no element number, so values start at a0 as for scene. The counts here, 0, 1 and 2,
// are exactly radio's valueCounts. darklevel and lowshadow are two rows with one meaning.
inline constexpr CommandWord kRadioWords[] = {
    {"calc", {}, "bakes the lightmaps"},
    {"litpower",
     {"gain"},
     "a view whose average is above the dark level in any channel is multiplied by this (default 4), "
     "then clamped to 255"},
    {"lmsize", {"texels"}, "side of every lightmap, 1 to 4096 (default 256)"},
    {"scrsize",
     {"pixels"},
     "side of every gathered view (default 64); at calc at most the window's smaller side"},
    {"lmangle",
     {"degrees"},
     "field of view of the gathered views, for the baker and every object (default 120)"},
    {"lmoangle",
     {"object", "degrees"},
     "field of view of the gathered views of one object (an empty slot is ignored)"},
    {"polydiv", {"depth"}, "subdivision for the baker and every object (default 1)"},
    {"polyodiv", {"object", "depth"}, "subdivision of one object"},
    {"darklevel",
     {"level"},
     "the dark level (default 1): views no brighter in any channel keep their average"},
    {"lowshadow",
     {"level"},
     "the dark level (default 1): views no brighter in any channel keep their average"},
    {"savemode",
     {"switch"},
     "1 (the default): deleting the baker writes the files; 0: the lightmaps stay in memory only"},
    {"texreset",
     {},
     "every object's lightmap texture is released (its texture slot freed) and its lightmap "
     "coordinates dropped"},
};

// Each row's names field is the class of the element made. fewest 0 lets cFramer, cParticle,
// cLight, cFlare, cWater and cFluide be written without their value, and cShadow needs 1 of its 2.
// cRad's alias lets exactWord accept cRadio. cRad is the last row, after every other word a name
// might contain.
inline constexpr CommandWord kNewWords[] = {
    {"cFramer",
     {"target"},
     "keyframe animator of an object, or of the camera with -1 (the default)",
     0,
     kClassFramer},
    {"cDeform", {"object"}, "timed deformer bound to an object", -1, kClassDeform},
    {"cParticle",
     {"object"},
     "particle emitter, free-standing with -1 (the default) or riding on an object",
     0,
     kClassParticle},
    {"cLight", {"object"}, "one of at most 8 lights, following an object or free (-1)", 0, kClassLight},
    {"cFlare",
     {"object"},
     "lens flare, free-standing with -1 (the default) or on vertices of an object",
     0,
     kClassFlare},
    {"cWater", {"object"}, "rippling water surface on mesh 0 of an object", 0, kClassWater},
    {"cBloom", {}, "the bloom (1 when made, 0 when it exists)", -1, kClassBloom},
    {"cGlow", {}, "the glow (1 when made, 0 when it exists)", -1, kClassGlow},
    {"cBlur", {}, "the blur (1 when made, 0 when it exists)", -1, kClassBlur},
    {"cShadow",
     {"object", "caster"},
     "stencil shadow of an object cast by another's meshes (negative: itself)",
     1,
     kClassShadow},
    {"cCSG", {"a", "b"}, "stencil CSG of two objects (a and b, or a without b)", -1, kClassCsg},
    {"cFluide", {"object"}, "wave-equation fluid surface on mesh 0 of an object", 0, kClassFluid},
    {"cTexgfx",
     {"mode"},
     "texture graphics: cycles, scrolls or renders into a material's texture",
     -1,
     kClassTexgfx},
    {"cSkybox", {}, "the skybox (1 when made, 0 when it exists)", -1, kClassSkybox},
    {"cRad",
     {},
     "the lightmap baker (1); an existing one is finished and replaced",
     -1,
     kClassRadio,
     "cRadio"},
};

// Every word takes one value (slot or any). fewest 0 lets cBlur, cGlow, cBloom, cSkybox, cRadio
// and all be written without it. all names no class, so its names stays -1.
inline constexpr CommandWord kDeleteWords[] = {
    {"cObject", {"slot"}, "deletes an object", -1, kClassObject},
    {"cShadow", {"slot"}, "deletes a shadow", -1, kClassShadow},
    {"cBlur", {"any"}, "deletes the blur", 0, kClassBlur},
    {"cGlow", {"any"}, "deletes the glow", 0, kClassGlow},
    {"cBloom", {"any"}, "deletes the bloom", 0, kClassBloom},
    {"cCSG", {"slot"}, "deletes a CSG element", -1, kClassCsg},
    {"cLight", {"slot"}, "deletes a light", -1, kClassLight},
    {"cFlare", {"slot"}, "deletes a flare", -1, kClassFlare},
    {"cWater", {"slot"}, "deletes a water surface", -1, kClassWater},
    {"cFluide", {"slot"}, "deletes a fluid surface", -1, kClassFluid},
    {"cTexgfx", {"slot"}, "deletes a texture-graphics element", -1, kClassTexgfx},
    {"cParticle", {"slot"}, "deletes a particle emitter", -1, kClassParticle},
    {"cSkybox", {"any"}, "deletes the skybox and frees its face textures", 0, kClassSkybox},
    {"cDeform", {"slot"}, "deletes a deformer", -1, kClassDeform},
    {"cFramer", {"slot"}, "deletes an animator", -1, kClassFramer},
    {"cRadio", {"any"}, "finishes the lightmap baker (saving unless savemode is 0)", 0, kClassRadio},
    {"all", {"any"}, "empties the whole scene like scene cleanup", 0},
};

// The element words first (each kind's active flag), then the value queries.
inline constexpr CommandWord kStatusWords[] = {
    {"cFramer", {"slot"}, "1 while the animator runs", -1, kClassFramer},
    {"cDeform", {"slot"}, "1 while the deformer runs", -1, kClassDeform},
    {"cParticle", {"slot"}, "1 while the emitter is active", -1, kClassParticle},
    {"cLight", {"slot"}, "1 while the light is on", -1, kClassLight},
    {"cFlare", {"slot"}, "1 while the flare is active", -1, kClassFlare},
    {"cWater", {"slot"}, "1 while the water runs", -1, kClassWater},
    {"cFluide", {"slot"}, "1 while the fluid runs", -1, kClassFluid},
    {"cShadow", {"slot"}, "1 once the shadow is on", -1, kClassShadow},
    {"cCSG", {"slot"}, "1 while the CSG element is on", -1, kClassCsg},
    {"cBloom", {"any"}, "1 while the bloom is on", -1, kClassBloom},
    {"cGlow", {"any"}, "1 while the glow is on", -1, kClassGlow},
    {"cBlur", {"any"}, "1 while the blur is on", -1, kClassBlur},
    {"cSkybox", {"any"}, "1 while the skybox is drawn", -1, kClassSkybox},
    {"cTextgfx",
     {"slot"},
     "1 while the texture-graphics element is on (spelt with a t after Tex)",
     -1,
     kClassTexgfx},
    {"cObject", {"slot"}, "1 while the object is active", -1, kClassObject},
    {"cObjPX", {"slot"}, "the object's stored x position, truncated"},
    {"cObjPY", {"slot"}, "the object's stored y position, truncated"},
    {"cObjPZ", {"slot"}, "the object's stored z position, truncated (the negated script value)"},
    {"cObjRX", {"slot"}, "the object's x rotation, truncated"},
    {"cObjRY", {"slot"}, "the object's y rotation, truncated"},
    {"cObjRZ", {"slot"}, "the object's z rotation, truncated (negated)"},
    {"cCamPX", {"any"}, "the camera's stored x translation, truncated (scene position stores -x)"},
    {"cCamPY", {"any"}, "the camera's stored y translation, truncated (scene position stores -y)"},
    {"cCamPZ", {"any"}, "the camera's stored z translation, truncated"},
    {"cCamRX", {"any"}, "the camera's stored x rotation, truncated"},
    {"cCamRY", {"any"}, "the camera's stored y rotation, truncated"},
    {"cCamRZ", {"any"}, "the camera's stored z rotation, truncated"},
    {"keystate",
     {"code"},
     "1 when the last key pressed has this code (letters and digits: their upper-case ASCII code, "
     "arrows 37-40, Escape 27, F1 112 ...), -1 while the left button is held, -2 the right one, 0 "
     "after a button's release; releasing a key changes nothing, so a key's code stays until another "
     "key or a button is pressed"},
    {"selection", {"any"}, "the slot of the object under the centre of the view, or -1"},
};
// The status words that are element kinds come first; the value queries follow.
constexpr int leadingKindWords(std::span<const CommandWord> words) {
    // Stops at the first row whose names is negative, so a kind row placed after a value query
    // would not be counted. In kStatusWords that first row is cObjPX.
    int n = 0;
    while (n < int(words.size()) && words[n].names >= 0) ++n;
    return n;
}
// Evaluated at compile time: the fifteen kind rows, cFramer to cObject, come first, and the status
// words from this index on are the value queries.
inline constexpr int kStatusKindWords = leadingKindWords(kStatusWords);

// Row fields in order: classId, keyword, className, element, singleton, valueCounts, words,
// otherNames, description. The lookups scan this array linearly. A class id with no row makes
// commandClassInfo return null, and unrecognisedReason then says the class does not exist.
// commandClassByKeyword returns the first row whose keyword matches.
inline constexpr CommandClassInfo kCommandClasses[] = {
    {kClassScene, "scene", nullptr, false, false, valuesMask({0, 1, 2, 3, 4, 5}), kSceneWords,
     OtherNames::Unrecognised,
     "the scene: background, fog, projection, camera, pacing, screenshots, programs"},
    {kClassObject, "object", "cObject", true, false, valuesMask({0, 1, 2, 3, 4}), kObjectWords,
     OtherNames::Unrecognised, "a mesh object made by load"},
    {kClassTexgfx, "texgfx", "cTexgfx", true, false, valuesMask({1, 2, 3}), kTexgfxWords,
     OtherNames::Unrecognised, "texture graphics: a material's texture cycled, scrolled or rendered into"},
    {kClassWater, "water", "cWater", true, false, valuesMask({0, 1, 2, 3}), kWaterWords,
     OtherNames::Unrecognised, "a rippling water surface"},
    {kClassParticle, "particle", "cParticle", true, false, valuesMask({1, 3, 4}), kParticleWords,
     OtherNames::Unrecognised, "a particle emitter"},
    {kClassFlare, "flare", "cFlare", true, false, valuesMask({1, 2, 3, 4}), kFlareWords,
     OtherNames::Unrecognised, "a lens flare"},
    {kClassLight, "light", "cLight", true, false, valuesMask({1, 3}), kLightWords, OtherNames::Unrecognised,
     "a light"},
    {kClassSkybox, "skybox", "cSkybox", false, true, valuesMask({0, 1, 3}), kSkyboxWords, OtherNames::FaceSet,
     "the skybox; any other word names its six face images"},
    {kClassFramer, "framer", "cFramer", true, false, valuesMask({0, 1, 2, 3, 4}), kFramerWords,
     OtherNames::Unrecognised, "a keyframe animator of an object or the camera"},
    {kClassDeform, "deform", "cDeform", true, false, valuesMask({1, 2, 3, 4}), kDeformWords,
     OtherNames::Unrecognised, "a timed deformer of an object"},
    {kClassRadio, "radio", "cRadio", false, true, valuesMask({0, 1, 2}), kRadioWords,
     OtherNames::Unrecognised, "the lightmap baker"},
    {kClassBloom, "bloom", "cBloom", true, true, valuesMask({0, 1, 2, 3, 4}), kBloomWords,
     OtherNames::Unrecognised, "the bloom (the element number is ignored)"},
    {kClassBlur, "blur", "cBlur", true, true, valuesMask({0, 1, 2, 3, 4}), kBlurWords,
     OtherNames::Unrecognised, "the blur (the element number is ignored)"},
    {kClassShadow, "shadow", "cShadow", true, false, valuesMask({0, 1, 2, 3, 4}), kShadowWords,
     OtherNames::Unrecognised, "a stencil shadow"},
    {kClassCsg, "csg", "cCSG", true, false, valuesMask({0, 1, 2, 3, 4}), kCsgWords, OtherNames::Unrecognised,
     "a stencil CSG element"},
    {kClassFluid, "fluide", "cFluide", true, false, valuesMask({0, 1, 2, 3, 4}), kFluidWords,
     OtherNames::Unrecognised, "a wave-equation fluid surface"},
    {kClassGlow, "glow", "cGlow", true, true, valuesMask({0, 1, 2, 3, 4}), kGlowWords,
     OtherNames::Unrecognised, "the glow (the element number is ignored)"},
    {kClassLoad,
     "load",
     nullptr,
     false,
     false,
     valuesMask({0, 1}),
     {},
     OtherNames::AssetName,
     "loads a mesh, image or program by its file name without extension"},
    {kClassDelete, "delete", nullptr, false, false, valuesMask({0, 1}), kDeleteWords,
     OtherNames::Unrecognised, "deletes an element"},
    {kClassNew, "new", nullptr, false, false, valuesMask({0, 1, 2}), kNewWords, OtherNames::Unrecognised,
     "makes an element and gives its slot"},
    {kClassStatus, "status", nullptr, false, false, valuesMask({1}), kStatusWords, OtherNames::Unrecognised,
     "asks the renderer for a value"},
};

// ---- lookups ----------------------------------------------------------------------

std::span<const CommandClassInfo> commandClasses();
// The class of a command class id, or null.
const CommandClassInfo* commandClassInfo(int classId);
// The class whose statements begin with this keyword ("object", "new" …), or null.
const CommandClassInfo* commandClassByKeyword(std::string_view keyword);

// The dispatcher's rule over a table: the first word, in order, that the name
// contains. Returns its index, or -1.
int matchWord(std::span<const CommandWord> words, const char* name);
// The word a name selects by the dispatcher's rule, or null.
const CommandWord* wordFor(const CommandClassInfo& c, const char* name);
// The word the name spells exactly (or by its alias), or null: a name that selects a
// word without spelling it contains it with extra characters.
const CommandWord* exactWord(const CommandClassInfo& c, std::string_view name);

// Up to three words of the class closest to a name that matches none (by edit
// distance, case ignored first), closest first; how many were found.
int nearestWords(const CommandClassInfo& c, std::string_view name, const CommandWord* out[3]);
// "did you mean 'a', 'b' or 'c'?", or "" when there is none.
std::string didYouMean(const CommandWord* const* words, int count);

// "1 or 3 values", "none, 1, 2, 3 or 4 values": the counts the grammar takes.
std::string describeValueCounts(uint16_t mask);
// "r, g, b" (the value names of a word), or "no values".
std::string describeValues(const CommandWord& w);
// "takes 3 values (r, g, b)", "takes 1 to 2 values (object, caster)", "takes no values".
std::string describeTakes(const CommandWord& w);
// The statement as an author writes it: "object E diffuse(r, g, b)", "scene save",
// "new cShadow(object, caster)", "status cObjPX(slot)".
std::string commandSignature(const CommandClassInfo& c, const CommandWord& w);

// Why a record was not recognised, with its place: "line 12, object 3: did you mean
// 'diffuse'?" (no "line N, " for a record without a line). The line printed after
// "script error" / "unrecognized command: <name>".
std::string unrecognisedReason(const CommandRecord& rec);
