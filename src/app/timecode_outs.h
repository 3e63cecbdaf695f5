// The timecode a run sends: LTC (--ltc-out SINK) into a WAV file or to an
// audio output device, and MIDI timecode (--mtc-out) on the virtual MIDI port.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/midi.h"
#include "sync/timecode.h"
#include "sync/timecode_out.h"

namespace quild::app {

// True when SINK names a WAV file (it ends in ".wav") rather than a device.
bool is_wav_path(std::string_view sink);

// LTC of the show's time into SINK at `rate`; null with the reason in `error`
// when it cannot be made (or this build has no LTC).
std::unique_ptr<sync::TimecodeOut> open_ltc_out(const std::string& sink, sync::TimecodeRate rate,
                                                std::string& error);

// MIDI timecode on `midi`'s output.
std::unique_ptr<sync::TimecodeOut> open_mtc_out(platform::Midi& midi, sync::TimecodeRate rate);

// Ends `out` after a run that `completed` or not; false (with a message on
// stderr) when what it wrote cannot be kept.
bool finish_timecode_out(sync::TimecodeOut* out, bool completed);

}  // namespace quild::app
