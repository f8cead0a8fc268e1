// Command records as the script thread would post them.
#pragma once

#include "script/command_queue.h"

inline CommandRecord cmd(uint8_t cls, const char* name, float a0 = 0, float a1 = 0, float a2 = 0, float a3 = 0,
                         float a4 = 0) {
    CommandRecord r;
    r.state = cls;
    setCommandName(r, name);
    r.a0 = a0;
    r.a1 = a1;
    r.a2 = a2;
    r.a3 = a3;
    r.a4 = a4;
    return r;
}
