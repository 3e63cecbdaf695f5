// What the live sources read of the running show when they turn a key into an
// event: the effects the number keys stand for and where the fader is. The
// show fills it from its own state (show/live_sources.cpp), so live input
// needs nothing more of the engine than this and the live state.
#pragma once

#include <cstdint>

#include "live/key_map.h"

namespace quild {

struct LiveShowView {
    // The enabled effects of the effect table in table order, as many as
    // there are effect keys.
    const char* effects[kEffectKeys] = {};
    int32_t effect_count = 0;
    int32_t cross_fade = 0;  // the mixer's fader
};

}  // namespace quild
