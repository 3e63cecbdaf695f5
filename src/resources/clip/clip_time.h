// A clip's time, from the show time only: which moment of the clip a deck
// shows, and which moments it will show next (for decoding ahead).
//
// The clip time runs from the slot's anchor at its speed. The part between
// the in and out points plays; the mode says what happens at its ends. The
// frame shown is then the last one whose presentation time is at or before
// that moment (the decoder's side, media/clip/), so a replay, a seek, a loop
// and a render show the same frame at the same show time.
#pragma once

#include <cstdint>

#include "resources/clip/clip_slot.h"

namespace quild {

inline constexpr int32_t kClipAhead = 12;  // moments after the shown one worth decoding early

// The clip time (microseconds, may be negative) at show time `now_ms`.
int64_t clip_clock(const ClipSlot& slot, int32_t now_ms);

// Where a clip `length_us` long stands at clip time `c`: a moment within
// [0, length_us), or ended (a clip played once, past its end).
struct ClipPlace {
    int64_t at_us = 0;
    bool ended = false;
};
ClipPlace clip_place(const ClipSlot& slot, int64_t length_us, int64_t c);

// Sets parameter `index` (kClipParams) to `value` at show time `now_ms`. A
// new speed starts from where the clip stands; a new offset cues it there.
void set_clip_param(ClipSlot& slot, int32_t index, double value, int32_t now_ms);

// The moments the next frames will likely show, nearest first, when the show
// moves on by `step_ms` a frame and the clip's frames last about `frame_us`:
// each one show frame on, or one clip frame on when that is further. Stops
// at the end of a clip played once; none when the clip stands. Returns how
// many it wrote.
int32_t clip_ahead(const ClipSlot& slot, int64_t length_us, int64_t frame_us, int64_t c,
                   int32_t step_ms, int64_t out[kClipAhead]);

}  // namespace quild
