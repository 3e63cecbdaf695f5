/*
 * Maps show time to clip time, and clip time to a moment of the clip. clip_clock runs the slot's
 * anchor forward at its speed. clip_place folds that time into the span between the in and out
 * points according to the mode. clip_ahead steps clip_place forward to list moments worth decoding
 * early. set_clip_param re-anchors at the current clip time before a speed change, so the clock
 * never jumps.
 */
#include "resources/clip/clip_time.h"

#include <algorithm>
#include <cmath>

namespace quild {
namespace {

int64_t floor_mod(int64_t a, int64_t d) {
    // C++ % keeps the dividend's sign, and adding d gives a result in [0, d) for a positive d.
    // Example: floor_mod(-3, 10) = 7.
    const int64_t m = a % d;
    return m < 0 ? m + d : m;
}

int64_t micros(double seconds) {
    // Negative seconds read as 0 and anything past 10,000,000 s as that limit, so the product fits
    // an int64.
    return std::llround(std::clamp(seconds, 0.0, 1e7) * 1e6);
}

}  // namespace

int64_t clip_clock(const ClipSlot& slot, int32_t now_ms) {
    const double elapsed_us = (double(now_ms) - double(slot.anchor_ms)) * 1000.0;
    // Example: anchor_us 2,000,000, anchor_ms 1,000, now 1,500 and speed 2 give 2,000,000 + 500 *
    // 1,000 * 2 = 3,000,000.
    return slot.anchor_us + std::llround(elapsed_us * std::clamp(slot.speed, -4.0, 4.0));
}

ClipPlace clip_place(const ClipSlot& slot, int64_t length_us, int64_t c) {
    ClipPlace place;
    if (length_us <= 0) return place;
    // Keeping in below length_us makes d at least 1, so floor_mod never divides by 0.
    const int64_t in = std::min(micros(slot.in_s), length_us - 1);
    // An out point of 0, or at or before the in point, is the clip's end.
    const int64_t out_set = micros(slot.out_s);
    const int64_t out = out_set > in ? std::min(out_set, length_us) : length_us;
    const int64_t d = out - in;
    switch (ClipMode(slot.mode)) {
        case ClipMode::Once:
            // Played backwards, clip times from -d to -1 still show, counted back from the out
            // point by floor_mod below. Past either end the deck has ended.
            if (c >= d || c < -d) {
                place.ended = true;
                return place;
            }
            break;
        case ClipMode::Hold:
            if (c >= d) c = d - 1;
            // Going backwards past the start holds the in point.
            if (c < -d) c = 0;
            break;
        case ClipMode::PingPong: {
            const int64_t m = floor_mod(c, 2 * d);
            // Over a period of 2 * d the clip plays forward, then back. Example with d = 10: c =
            // 12 gives m = 12 and the moment in + 7.
            place.at_us = in + (m < d ? m : 2 * d - 1 - m);
            return place;
        }
        default:
            break;
    }
    place.at_us = in + floor_mod(c, d);
    return place;
}

void set_clip_param(ClipSlot& slot, int32_t index, double value, int32_t now_ms) {
    switch (index) {
        case kClipSpeed:
            // The clock is read at the old speed before the new speed is stored, so clip time
            // stays continuous at now_ms.
            slot.anchor_us = clip_clock(slot, now_ms);
            slot.anchor_ms = now_ms;
            slot.speed = std::clamp(value, -4.0, 4.0);
            break;
        case kClipMode:
            // The clamp keeps the byte within the mode values 0-3.
            slot.mode = uint8_t(std::clamp(value, 0.0, 3.0));
            break;
        case kClipIn:
            slot.in_s = value;
            break;
        case kClipOut:
            slot.out_s = value;
            break;
        case kClipFitParam:
            slot.fit = uint8_t(std::clamp(value, 0.0, 2.0));
            break;
        case kClipOffset:
            slot.offset_s = value;
            // Cueing sets the clock itself, so the clip stands at the offset at now_ms, whatever
            // its speed.
            slot.anchor_us = micros(value);
            slot.anchor_ms = now_ms;
            break;
        case kClipFps:
            slot.fps = std::clamp(value, 1.0, 240.0);
            break;
        default:
            break;
    }
}

int32_t clip_ahead(const ClipSlot& slot, int64_t length_us, int64_t frame_us, int64_t c,
                   int32_t step_ms, int64_t out[kClipAhead]) {
    const double speed = std::clamp(slot.speed, -4.0, 4.0);
    if (speed == 0 || length_us <= 0) return 0;
    // The clip microseconds covered in one show frame: speed 1 and step_ms 40 give 40,000. At
    // speed 0.25 this is 10,000, and a frame_us of 40,000 then sets the stride, so each moment
    // listed is a new clip frame.
    const double per_frame = std::abs(speed) * 1000.0 * std::max(step_ms, 1);
    const int64_t stride =
        std::max<int64_t>(std::llround(per_frame), std::max<int64_t>(frame_us, 1));
    const int64_t step = speed > 0 ? stride : -stride;
    int32_t n = 0;
    for (int32_t j = 1; j <= kClipAhead; ++j) {
        const ClipPlace place = clip_place(slot, length_us, c + step * j);
        // Only Once ends, so only a clip played once stops early. n never exceeds kClipAhead.
        if (place.ended) break;
        out[n++] = place.at_us;
    }
    return n;
}

}  // namespace quild
