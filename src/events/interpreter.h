// The event interpreter: applies one score event to the running engine.
#pragma once

#include <cstdint>

#include "events/sequence.h"

namespace quild {

struct Engine;

void dispatch_event(Engine& engine, const SequenceEntry& entry);
void apply_controller(Engine& engine, uint8_t controller, uint8_t value);

}  // namespace quild
