/*
 * Stores the given display and clock, and replaces each optional driver left null with a default
 * one, so none of the stored pointers is null.
 */
#include "platform/platform.h"

#include "platform/defaults.h"

namespace quild::platform {

void Platform::attach(Display& display, Clock& clock, OptionalDrivers optional) {
    display_ = &display;
    clock_ = &clock;
    audio_ = optional.audio != nullptr ? optional.audio : &silent_audio();
    midi_ = optional.midi != nullptr ? optional.midi : &no_midi();
    input_ = optional.input != nullptr ? optional.input : &no_input();
}

}  // namespace quild::platform
