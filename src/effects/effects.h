// Entry points of the effects of the default show (one source file each).
#pragma once

#include <cstdint>

#include "mixer/effect.h"

namespace quild {

void effect_quild(uint8_t message, CallRecord& rec);
void effect_black(uint8_t message, CallRecord& rec);
void effect_quild_tv(uint8_t message, CallRecord& rec);
void effect_quild_wild(uint8_t message, CallRecord& rec);

}  // namespace quild
