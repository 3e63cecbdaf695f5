// Entry points of the effects of the default show (one source file each).
#pragma once

#include <cstdint>
#include <vector>

#include "mixer/effect.h"

namespace quild {

// The fifteen effects of the default show, in table order.
std::vector<EffectRow> default_effect_table();

void effect_quild(uint8_t message, CallRecord& rec);
void effect_black(uint8_t message, CallRecord& rec);
void effect_quild_tv(uint8_t message, CallRecord& rec);
void effect_quild_wild(uint8_t message, CallRecord& rec);
void effect_quild_rot(uint8_t message, CallRecord& rec);
void effect_quild_tower(uint8_t message, CallRecord& rec);
void effect_quild_headrot(uint8_t message, CallRecord& rec);
void effect_quild_fface(uint8_t message, CallRecord& rec);
void effect_quild_splash(uint8_t message, CallRecord& rec);
void effect_quild_title(uint8_t message, CallRecord& rec);
void effect_quild_open(uint8_t message, CallRecord& rec);
void effect_quild_doc(uint8_t message, CallRecord& rec);
void effect_quild_credits(uint8_t message, CallRecord& rec);
void effect_quild_end(uint8_t message, CallRecord& rec);
void effect_quild_up(uint8_t message, CallRecord& rec);

}  // namespace quild
