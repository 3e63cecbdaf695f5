// LTC written by libltc's encoder, decoded offline with the sample index as
// the clock: locking, the error against the true source time, silence
// (freewheel, then hold) and jumps, at every rate and in harder signals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "ltc/ltc_signal.h"
#include "sync/ltc/ltc_decoder.h"
#include "sync/ltc_tracker.h"

namespace quild {
namespace {

using sync::SyncState;
using sync::TimecodeRate;

struct Case {
    const char* name;
    TimecodeRate rate;
    double volume_db;
    double speed;
    double noise;
};

const Case kCases[] = {
    {"24fps", TimecodeRate::Fps24, -3, 1.0, 0},
    {"25fps", TimecodeRate::Fps25, -3, 1.0, 0},
    {"29.97df", TimecodeRate::Fps2997Drop, -3, 1.0, 0},
    {"30fps", TimecodeRate::Fps30, -3, 1.0, 0},
    {"24 at -30 dB", TimecodeRate::Fps24, -30, 1.0, 0},
    {"29.97df at -30 dB", TimecodeRate::Fps2997Drop, -30, 1.0, 0},
    {"25 at 1.05", TimecodeRate::Fps25, -3, 1.05, 0},
    {"30 at 1.05", TimecodeRate::Fps30, -3, 1.05, 0},
    {"25 at 1.10", TimecodeRate::Fps25, -3, 1.10, 0},
    {"24 at 0.90", TimecodeRate::Fps24, -3, 0.90, 0},
    {"29.97df at 0.90", TimecodeRate::Fps2997Drop, -3, 0.90, 0},
    {"25 with noise", TimecodeRate::Fps25, -3, 1.0, 0.15},
    {"30 with noise", TimecodeRate::Fps30, -3, 1.0, 0.15},
};

// What one pass over a signal saw.
struct Pass {
    double max_error_frames = 0;  // while LOCKED, outside the settling windows
    int64_t first_locked_sample = -1;
    bool freewheel_in_silence = false;
    bool hold_in_silence = false;
    int32_t jumps_seen = 0;
    SyncState final_state = SyncState::Stopped;
    double silence_entered_freewheel_ms = -1;  // after the silence began
};

// The pieces every case plays: a run that wraps its seconds early (the rate
// shows itself) and, for drop-frame, crosses a dropped minute; half a second
// of silence; a run at another time; straight into a third.
std::vector<test::LtcPiece> pieces() {
    return {
        {false, 3.0, {0, 59, 58, 10}}, {true, 0.5, {}}, {false, 2.0, {2, 10, 0, 5}},
        {false, 2.0, {1, 30, 15, 3}},  {true, 2.0, {}},
    };
}

Pass decode(const test::LtcSignal& signal, TimecodeRate rate) {
    sync::LtcTracker tracker;
    sync::LtcDecoder decoder(test::LtcSignal::kSampleRate, 0);
    const double frame = sync::frame_ms(rate);
    constexpr size_t kChunk = 480;  // 10 ms
    std::vector<float> chunk(kChunk);
    Pass pass;
    for (size_t at = 0; at < signal.samples.size(); at += kChunk) {
        const size_t n = std::min(kChunk, signal.samples.size() - at);
        std::copy_n(signal.samples.begin() + int64_t(at), n, chunk.begin());
        decoder.write(chunk.data(), n, tracker);
        const int64_t end = int64_t(at + n);
        const sync::SourceReading reading = tracker.read(decoder.sample_us(end));
        if (reading.jumped) ++pass.jumps_seen;
        pass.final_state = reading.state;
        const int32_t piece = signal.piece_at(end - 1);
        if (piece < 0) continue;
        const auto& span = signal.spans[size_t(piece)];
        if (span.start_ms < 0) {
            if (reading.state == SyncState::Freewheel && pass.silence_entered_freewheel_ms < 0 &&
                piece == 1)
                pass.silence_entered_freewheel_ms = double(end - span.first) * 1000.0 / 48000.0;
            pass.freewheel_in_silence |= piece == 1 && reading.state == SyncState::Freewheel;
            pass.hold_in_silence |= piece == 1 && reading.state == SyncState::Hold;
            continue;
        }
        if (reading.state == SyncState::Locked && pass.first_locked_sample < 0)
            pass.first_locked_sample = end;
        // A run's first three frames may still show the time before it.
        const double into_ms = double(end - span.first) * 1000.0 / 48000.0 * signal.speed;
        if (reading.state != SyncState::Locked || into_ms < 3 * frame) continue;
        if (signal.piece_at(end) != piece) continue;  // the read lies on the next piece
        const double error = std::fabs(reading.time_ms - signal.truth_ms(end)) / frame;
        pass.max_error_frames = std::max(pass.max_error_frames, error);
    }
    return pass;
}

class LtcDecode : public ::testing::TestWithParam<Case> {};

TEST_P(LtcDecode, LocksFollowsWithinAFrameAndFreewheelsThroughSilence) {
    const Case& c = GetParam();
    test::LtcSignalPlan plan;
    plan.rate = c.rate;
    plan.volume_db = c.volume_db;
    plan.speed = c.speed;
    plan.noise = c.noise;
    plan.pieces = pieces();
    const test::LtcSignal signal = test::make_ltc_signal(plan);
    const Pass pass = decode(signal, c.rate);

    const double frame_samples = 48000.0 / sync::frames_per_second(c.rate) / c.speed;
    // LOCKED once four frames in a row were heard: at the end of the fourth
    // (and never before it), give or take the 10 ms the test reads at. A
    // speed that leaves the rate in doubt locks when the frames wrap after
    // the same label a second time (one wrap could be frames lost at a
    // faster rate): the first run starts on frame 10.
    const bool rate_in_doubt =
        std::fabs(c.speed - 1.0) > 0.06 && c.rate != TimecodeRate::Fps2997Drop;
    const double fps = sync::frames_per_second(c.rate);
    const double lock_frames = rate_in_doubt ? (fps - 10) + fps + 1 : 4;
    ASSERT_GE(pass.first_locked_sample, 0);
    EXPECT_GE(pass.first_locked_sample, int64_t(4 * frame_samples));
    EXPECT_LE(pass.first_locked_sample, int64_t(lock_frames * frame_samples + 480 + 10));
    EXPECT_LE(pass.max_error_frames, 1.0);
    // Half a second without signal: FREEWHEEL after two missing frames, no HOLD.
    EXPECT_TRUE(pass.freewheel_in_silence);
    EXPECT_FALSE(pass.hold_in_silence);
    EXPECT_LE(pass.silence_entered_freewheel_ms, 3 * sync::frame_ms(c.rate) / c.speed + 10);
    // The jump straight from one run into the next is reported.
    EXPECT_GE(pass.jumps_seen, 1);
    // Two seconds of silence at the end: past the freewheel second, HOLD.
    EXPECT_EQ(pass.final_state, SyncState::Hold);
}

INSTANTIATE_TEST_SUITE_P(Signals, LtcDecode, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

}  // namespace
}  // namespace quild
