// libFuzzer target: the picture header checks over arbitrary bytes. Whatever they
// accept names a format and a size within the limits, the only things the decoder
// is then trusted with.
#include <cstddef>
#include <cstdint>

#include "assets/image_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ImageCheck c = checkImage(memoryBytes(data, size));
    if (c.format == ImageFormat::None) {
        if (c.why.empty()) __builtin_trap();
        return 0;
    }
    if (c.width == 0 || c.height == 0 || c.width > kMaxImageSide || c.height > kMaxImageSide ||
        uint64_t(c.width) * c.height > kMaxImagePixels)
        __builtin_trap();
    return 0;
}
