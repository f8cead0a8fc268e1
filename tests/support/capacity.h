// The capacities of the build under test, for tests that fill, wrap or overrun a
// table: write slot numbers and counts in terms of these (kTableSlots - 1 is the
// last slot, kTableSlots the first past it), so the same rule is tested with the
// ordinary tables and with the stress build's handful. A test whose scene truly
// needs more room than the build has skips itself through VALDRIN_NEEDS_SLOTS.
#pragma once

#include <gtest/gtest.h>

#include "core/capacity.h"

// Skips the calling test (or fixture SetUp) unless `needed` slots fit in a table
// of `have`; `what` names the table in the message:
//   VALDRIN_NEEDS_SLOTS(10, kTableSlots, "object");
//   → "needs 10 object slots; the stress build has 2"
#define VALDRIN_NEEDS_SLOTS(needed, have, what)                                                  \
    do {                                                                                         \
        if ((needed) > (have))                                                                   \
            GTEST_SKIP() << "needs " << (needed) << " " << (what) << " slots; the stress build has " \
                         << (have);                                                              \
    } while (0)
