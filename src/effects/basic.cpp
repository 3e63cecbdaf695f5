// STUB: replaced by the basic effects.
#include "effects/effects.h"

namespace quild {
void effect_quild(uint8_t, CallRecord&) {}
void effect_black(uint8_t, CallRecord&) {}
}  // namespace quild
