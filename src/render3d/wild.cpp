// STUB: replaced by the wild effect.
#include "effects/effects.h"

namespace quild {
void effect_quild_wild(uint8_t, CallRecord&) {}
}  // namespace quild
