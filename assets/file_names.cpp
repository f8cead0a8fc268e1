// The one rule for names that come from files (texture maps, material libraries,
// glTF buffers and images): they stay inside the data folder. Kept apart from the
// texture table so the mesh readers and their fuzzers use it without GL.
#include <cstring>

#include "assets/texture_table.h"

bool isConfinedName(const char* name) {
    if (!name) return false;
    return !strchr(name, '/') && !strchr(name, '\\') && !strstr(name, "..");
}
