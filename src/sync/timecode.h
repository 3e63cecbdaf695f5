// SMPTE timecode: hours, minutes, seconds and frames at 24, 25, 29.97
// drop-frame or 30 frames per second, and the show milliseconds they stand for.
#pragma once

#include <cstdint>

namespace quild::sync {

enum class TimecodeRate : uint8_t { Fps24, Fps25, Fps2997Drop, Fps30 };

struct Timecode {
    uint8_t hours = 0;
    uint8_t minutes = 0;
    uint8_t seconds = 0;
    uint8_t frames = 0;
};

// Nominal frames per second: 24, 25, 29.97 or 30.
double frames_per_second(TimecodeRate rate);
// The length of one frame in milliseconds (1001/30 ms for 29.97).
double frame_ms(TimecodeRate rate);
// Frames since 00:00:00:00, counting only the labels drop-frame keeps.
int64_t frame_number(const Timecode& tc, TimecodeRate rate);
// The timecode of frame `number` (the inverse of frame_number).
Timecode timecode_of(int64_t number, TimecodeRate rate);
// Milliseconds at the start of the frame labelled `tc`.
double timecode_ms(const Timecode& tc, TimecodeRate rate);
// Labels per second at `rate`: 24, 25 or 30 (29.97 drop-frame counts in 30s).
int32_t labels_per_second(TimecodeRate rate);
// True when `tc` is a label that exists at `rate` (frames below the rate's
// count, drop-frame's skipped labels excluded).
bool valid_label(const Timecode& tc, TimecodeRate rate);
// True when `next` is the label one frame after `prev` at `rate`: the frames
// wrap at that rate's count only, drop-frame skips labels 0 and 1 of most
// minutes, and the day wraps at midnight.
bool follows(const Timecode& prev, const Timecode& next, TimecodeRate rate);
// True when `next` is frame 0 of the second after `prev`'s: a wrap at the
// rate whose count is prev's frame plus one, or a skip at any faster rate.
bool wraps(const Timecode& prev, const Timecode& next);
// "HH:MM:SS:FF" (";" before the frames for drop-frame) into `out` (12 bytes).
void timecode_text(const Timecode& tc, bool drop_frame, char* out);

}  // namespace quild::sync
