/*
 * Converts between SMPTE labels, frame counts and milliseconds. For drop-frame, frame_number
 * subtracts the skipped labels, and timecode_of adds them back before counting in 30s. follows
 * tests succession by sending prev through frame_number and timecode_of, so midnight and
 * drop-frame skips come from timecode_of alone.
 */
#include "sync/timecode.h"

#include <cstdio>

namespace quild::sync {

namespace {

int32_t whole_seconds(const Timecode& tc) {
    return int32_t(tc.hours) * 3600 + int32_t(tc.minutes) * 60 + int32_t(tc.seconds);
}

// Drop-frame skips labels 0 and 1 at the start of every minute but each
// tenth: 2 x 9 labels in every 10 minutes, 17,982 frames per 10 minutes.
constexpr int64_t kDropFramesPer10Min = 17982;
// A dropping minute holds 30 * 60 - 2 = 1798 labels; every tenth minute keeps all 1800.
constexpr int64_t kDropFramesPerMin = 1798;

}  // namespace

double frames_per_second(TimecodeRate rate) {
    switch (rate) {
        case TimecodeRate::Fps24:
            return 24.0;
        case TimecodeRate::Fps25:
            return 25.0;
        case TimecodeRate::Fps2997Drop:
            return 30000.0 / 1001.0;
        case TimecodeRate::Fps30:
            return 30.0;
    }
    return 25.0;
}

double frame_ms(TimecodeRate rate) {
    return 1000.0 / frames_per_second(rate);
}

int64_t frame_number(const Timecode& tc, TimecodeRate rate) {
    if (rate != TimecodeRate::Fps2997Drop) {
        const int64_t fps = rate == TimecodeRate::Fps24   ? 24
                            : rate == TimecodeRate::Fps25 ? 25
                                                          : 30;
        return int64_t(whole_seconds(tc)) * fps + tc.frames;
    }
    const int64_t minutes = int64_t(tc.hours) * 60 + tc.minutes;
    // Two labels go for each minute not divisible by ten. 00:11:00;02 is 660 * 30 + 2 = 19802,
    // less 2 * (11 - 1) = 20, giving frame 19782.
    return (int64_t(whole_seconds(tc)) * 30 + tc.frames) - 2 * (minutes - minutes / 10);
}

Timecode timecode_of(int64_t number, TimecodeRate rate) {
    // Negative numbers give 00:00:00:00.
    if (number < 0) number = 0;
    if (rate == TimecodeRate::Fps2997Drop) {
        // Put the skipped labels back, then count in 30s.
        const int64_t tens = number / kDropFramesPer10Min;
        const int64_t rest = number % kDropFramesPer10Min;
        number += 18 * tens;
        // Rest 0 and 1 are labels 00 and 01 of a tenth minute, which are kept. Number 1800 gives 2
        // * (1798 / 1798) = 2, so 1802 labels, which is 00:01:00;02.
        if (rest > 1) number += 2 * ((rest - 2) / kDropFramesPerMin);
        rate = TimecodeRate::Fps30;
    }
    const int64_t fps = rate == TimecodeRate::Fps24 ? 24 : rate == TimecodeRate::Fps25 ? 25 : 30;
    const int64_t seconds = number / fps;
    Timecode tc;
    tc.frames = uint8_t(number % fps);
    tc.seconds = uint8_t(seconds % 60);
    tc.minutes = uint8_t(seconds / 60 % 60);
    // Hours wrap at 24, so a number past one day lands on the next day's label.
    tc.hours = uint8_t(seconds / 3600 % 24);
    return tc;
}

double timecode_ms(const Timecode& tc, TimecodeRate rate) {
    // Each counted drop-frame frame lasts 1001/30 ms, so 00:10:00;00 (frame 17982) stands at
    // 599999.4 ms.
    if (rate == TimecodeRate::Fps2997Drop) return double(frame_number(tc, rate)) * 1001.0 / 30.0;
    // At the other rates a label's whole seconds are wall seconds, and frame_ms only spaces the
    // frames within a second.
    return double(whole_seconds(tc)) * 1000.0 + double(tc.frames) * frame_ms(rate);
}

int32_t labels_per_second(TimecodeRate rate) {
    return rate == TimecodeRate::Fps24 ? 24 : rate == TimecodeRate::Fps25 ? 25 : 30;
}

bool valid_label(const Timecode& tc, TimecodeRate rate) {
    if (tc.hours >= 24 || tc.minutes >= 60 || tc.seconds >= 60) return false;
    if (tc.frames >= labels_per_second(rate)) return false;
    // Labels 00 and 01 don't exist at second 0 of a minute not divisible by ten.
    if (rate == TimecodeRate::Fps2997Drop && tc.seconds == 0 && tc.minutes % 10 != 0)
        return tc.frames >= 2;
    return true;
}

bool follows(const Timecode& prev, const Timecode& next, TimecodeRate rate) {
    if (!valid_label(prev, rate) || !valid_label(next, rate)) return false;
    // Both labels are checked first, since an invalid prev would round-trip to some other label.
    // Hours wrap in timecode_of, so 23:59:59:24 at 25 fps is followed by 00:00:00:00.
    const Timecode after = timecode_of(frame_number(prev, rate) + 1, rate);
    return after.hours == next.hours && after.minutes == next.minutes &&
           after.seconds == next.seconds && after.frames == next.frames;
}

bool wraps(const Timecode& prev, const Timecode& next) {
    const int32_t a = whole_seconds(prev);
    const int32_t b = whole_seconds(next);
    // 86399 is 23:59:59, so the last second of the day is followed by second 0.
    const bool next_second = b == a + 1 || (a == 86399 && b == 0);
    return next_second && next.frames == 0;
}

void timecode_text(const Timecode& tc, bool drop_frame, char* out) {
    // Taking each field mod 100 keeps the text at 11 characters plus the terminator, the 12 bytes
    // given to snprintf.
    std::snprintf(out, 12, "%02u:%02u:%02u%c%02u", unsigned(tc.hours % 100),
                  unsigned(tc.minutes % 100), unsigned(tc.seconds % 100), drop_frame ? ';' : ':',
                  unsigned(tc.frames % 100));
}

}  // namespace quild::sync
