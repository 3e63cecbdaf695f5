/*
 * Passes each frame's show time and jump flag to mtc_out, whose messages a captureless lambda
 * sends on the MIDI output.
 */
#include "sync/mtc_port_out.h"

namespace quild::sync {

void MtcPortOut::frame(const TimecodeFrame& frame) {
    mtc_out(state_, double(frame.show_ms), frame.jumped, &midi_,
            [](void* midi, const uint8_t* bytes, uint32_t length) {
                static_cast<platform::Midi*>(midi)->send_output(bytes, length);
            });
}

}  // namespace quild::sync
