// STUB: replaced by the event interpreter.
#include "events/interpreter.h"

namespace quild {
void dispatch_event(Engine&, const SequenceEntry&) {}
void apply_controller(Engine&, uint8_t, uint8_t) {}
}  // namespace quild
