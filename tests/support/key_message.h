// A key press as the display reports it, for tests that drive a show's keys.
#pragma once

#include <cstdint>

#include "platform/message.h"

namespace quild::test {

inline platform::Message key_down(uint32_t code, uint32_t modifiers = 0) {
    platform::Message msg;
    msg.kind = platform::MessageKind::KeyDown;
    msg.param = code;
    msg.modifiers = modifiers;
    return msg;
}

}  // namespace quild::test
