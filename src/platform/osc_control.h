// The first argument of an OSC message from a control surface (a fader's
// position, a button's state), as the OSC receiver hands it on.
#pragma once

#include <cstdint>

namespace quild::platform {

struct OscControl {
    char type = 0;  // 'f' (real), 'i' (whole), 'T' / 'F' (whole 1 / 0), 0: no argument
    float real = 0;
    int32_t whole = 0;
};

}  // namespace quild::platform
