// GLFW key codes → Windows virtual-key codes, so scripts that test `keystate`
// see the same numbers on every platform.
#include "platform/platform.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

namespace platform {

// Maps a GLFW key code to the virtual-key number that scripts compare against; keys with no entry
// give 0, and the window's key callback drops those, so they never become messages.
int virtualKey(int k) {
    // Letters and digits are their upper-case ASCII codes in both schemes.
    if ((k >= GLFW_KEY_A && k <= GLFW_KEY_Z) || (k >= GLFW_KEY_0 && k <= GLFW_KEY_9)) return k;
    // Function keys form one contiguous run in both schemes, so an offset is enough: F1 gives 112,
    // F12 gives 123 and F24 gives 135.
    if (k >= GLFW_KEY_F1 && k <= GLFW_KEY_F24) return 112 + (k - GLFW_KEY_F1);
    // Keypad digits are contiguous too: keypad 0 gives 96 and keypad 9 gives 105, apart from the
    // top-row digits above.
    if (k >= GLFW_KEY_KP_0 && k <= GLFW_KEY_KP_9) return 96 + (k - GLFW_KEY_KP_0);
    switch (k) {
        case GLFW_KEY_SPACE: return 32;
        case GLFW_KEY_ESCAPE: return 27;
        case GLFW_KEY_ENTER: return 13;
        // The keypad Enter shares the main Enter's code, so scripts cannot tell the two apart.
        case GLFW_KEY_KP_ENTER: return 13;
        case GLFW_KEY_TAB: return 9;
        case GLFW_KEY_BACKSPACE: return 8;
        case GLFW_KEY_INSERT: return 45;
        case GLFW_KEY_DELETE: return 46;
        case GLFW_KEY_RIGHT: return 39;
        case GLFW_KEY_LEFT: return 37;
        case GLFW_KEY_DOWN: return 40;
        case GLFW_KEY_UP: return 38;
        case GLFW_KEY_PAGE_UP: return 33;
        case GLFW_KEY_PAGE_DOWN: return 34;
        case GLFW_KEY_HOME: return 36;
        case GLFW_KEY_END: return 35;
        case GLFW_KEY_CAPS_LOCK: return 20;
        case GLFW_KEY_SCROLL_LOCK: return 145;
        case GLFW_KEY_NUM_LOCK: return 144;
        case GLFW_KEY_PRINT_SCREEN: return 44;
        case GLFW_KEY_PAUSE: return 19;
        // Left and right Shift, Control and Alt each collapse to one shared code, while the two
        // Super keys keep separate codes (91 and 92).
        case GLFW_KEY_LEFT_SHIFT: return 16;
        case GLFW_KEY_RIGHT_SHIFT: return 16;
        case GLFW_KEY_LEFT_CONTROL: return 17;
        case GLFW_KEY_RIGHT_CONTROL: return 17;
        case GLFW_KEY_LEFT_ALT: return 18;
        case GLFW_KEY_RIGHT_ALT: return 18;
        case GLFW_KEY_LEFT_SUPER: return 91;
        case GLFW_KEY_RIGHT_SUPER: return 92;
        case GLFW_KEY_MENU: return 93;
        case GLFW_KEY_KP_MULTIPLY: return 106;
        case GLFW_KEY_KP_ADD: return 107;
        case GLFW_KEY_KP_SUBTRACT: return 109;
        case GLFW_KEY_KP_DECIMAL: return 110;
        case GLFW_KEY_KP_DIVIDE: return 111;
        case GLFW_KEY_SEMICOLON: return 186;
        case GLFW_KEY_EQUAL: return 187;
        case GLFW_KEY_COMMA: return 188;
        case GLFW_KEY_MINUS: return 189;
        case GLFW_KEY_PERIOD: return 190;
        case GLFW_KEY_SLASH: return 191;
        case GLFW_KEY_GRAVE_ACCENT: return 192;
        case GLFW_KEY_LEFT_BRACKET: return 219;
        case GLFW_KEY_BACKSLASH: return 220;
        case GLFW_KEY_RIGHT_BRACKET: return 221;
        case GLFW_KEY_APOSTROPHE: return 222;
        // Any key not listed, such as the keypad equals key, ends here and yields no message.
        default: return 0;
    }
}

}  // namespace platform
