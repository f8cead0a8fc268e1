// libFuzzer target: the font descriptor reader over arbitrary bytes. Beyond the
// sanitizers' checks, the tables must never claim more records than the bytes
// could hold, and every record must be readable.
#include <cstddef>
#include <cstdint>

#include "assets/font_descriptor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FontTables t;
    bool ok = parseFontDescriptor(data, size, t);
    if (ok != (t.glyphCount > 0)) __builtin_trap();
    if (t.glyphCount < 0 || size_t(t.glyphCount) > size / kGlyphRecordSize) __builtin_trap();
    if (t.kerningCount < 0 || size_t(t.kerningCount) > size / kKerningRecordSize) __builtin_trap();
    if ((t.glyphCount > 0) != (t.glyphs != nullptr) || (t.kerningCount > 0) != (t.kerning != nullptr))
        __builtin_trap();
    unsigned sum = 0;
    for (int32_t i = 0; i < t.glyphCount; ++i) sum += t.glyphs[i].code + t.glyphs[i].w + unsigned(t.glyphs[i].advance);
    for (int32_t i = 0; i < t.kerningCount; ++i) sum += t.kerning[i].first + unsigned(t.kerning[i].amount);
    volatile unsigned sink = sum;
    (void)sink;
    return 0;
}
