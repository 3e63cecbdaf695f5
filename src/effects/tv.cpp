// STUB: replaced by the tv effect.
#include "effects/effects.h"

namespace quild {
void effect_quild_tv(uint8_t, CallRecord&) {}
}  // namespace quild
