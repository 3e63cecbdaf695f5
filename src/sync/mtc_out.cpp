#include "sync/mtc_out.h"

#include <algorithm>
#include <cmath>

namespace quild::sync {

namespace {

// Pieces over which a steady time may run between two calls; more is a jump.
constexpr int64_t kMaxRun = 8;

uint8_t rate_bits(TimecodeRate rate) {
    switch (rate) {
        case TimecodeRate::Fps24:
            return 0;
        case TimecodeRate::Fps25:
            return 1;
        case TimecodeRate::Fps2997Drop:
            return 2;
        case TimecodeRate::Fps30:
            return 3;
    }
    return 1;
}

// The data byte of quarter frame `q`: the piece number and its nibble of the
// block's label (frames, seconds, minutes, hours, low nibble first; the rate
// rides in the top of the hours).
uint8_t piece_byte(int64_t q, TimecodeRate rate) {
    const Timecode tc = timecode_of(q / 8 * 2, rate);
    const uint8_t fields[4] = {tc.frames, tc.seconds, tc.minutes,
                               uint8_t(tc.hours | rate_bits(rate) << 5)};
    const int32_t piece = int32_t(q % 8);
    const uint8_t field = fields[piece / 2];
    const uint8_t nibble = piece % 2 == 0 ? field & 0x0F : field >> 4;
    return uint8_t(piece << 4 | nibble);
}

void send_full_frame(double ms, TimecodeRate rate, void* user, MidiSend send) {
    const int64_t frame = std::max<int64_t>(0, int64_t(std::floor(ms / frame_ms(rate))));
    const Timecode tc = timecode_of(frame, rate);
    const uint8_t bytes[kMtcMaxMessage] = {
        0xF0,       0x7F,       0x7F,      0x01, 0x01, uint8_t(rate_bits(rate) << 5 | tc.hours),
        tc.minutes, tc.seconds, tc.frames, 0xF7};
    send(user, bytes, kMtcMaxMessage);
}

}  // namespace

int64_t quarter_frame_at(double ms, TimecodeRate rate) {
    if (!(ms > 0.0)) return 0;
    return int64_t(std::floor(ms * 4.0 / frame_ms(rate)));
}

uint32_t mtc_out(MtcOutState& state, double ms, bool jumped, void* user, MidiSend send) {
    const int64_t now = quarter_frame_at(ms, state.rate);
    const bool went_back = now < state.next_piece - 1;
    const bool ran_far = now - state.next_piece >= kMaxRun;
    uint32_t sent = 0;
    if (!state.placed || jumped || went_back || ran_far) {
        send_full_frame(ms, state.rate, user, send);
        state.placed = true;
        state.next_piece = now + 1;
        return 1;
    }
    for (; state.next_piece <= now; ++state.next_piece, ++sent) {
        const uint8_t bytes[2] = {0xF1, piece_byte(state.next_piece, state.rate)};
        send(user, bytes, 2);
    }
    return sent;
}

}  // namespace quild::sync
