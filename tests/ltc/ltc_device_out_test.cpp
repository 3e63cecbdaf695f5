// LTC to an output device, with the device's thread and the machine's clock
// simulated: frames of a 100 Hz show tell the time, the device asks for
// 10 ms blocks on a sound card clock that runs a little fast or slow, and our
// own decoder reads what it played. Every frame heard must carry the show
// time at the moment it ends, through drift, a jump and a standstill.
#include "sync/ltc/ltc_device_out.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "sync/ltc/ltc_decoder.h"
#include "sync/ltc_tracker.h"

namespace quild {
namespace {

using sync::TimecodeRate;

int64_t g_now_us = 0;  // the simulated machine clock the device's thread reads
int64_t fake_now() {
    return g_now_us;
}

// The show's time at machine time t: it plays from 5 s, jumps to 20 s at
// 1.5 s, and stands from 3 s to 3.5 s.
double show_at(int64_t t_us) {
    const double t = double(t_us) / 1000.0;
    if (t < 1500.0) return 5000.0 + t;
    if (t < 3000.0) return 20000.0 + (t - 1500.0);
    if (t < 3500.0) return 21500.0;
    return 21500.0 + (t - 3500.0);
}

TEST(LtcDeviceOut, FramesHeardCarryTheShowTimeThroughDriftJumpAndStandstill) {
    struct Case {
        const char* name;
        TimecodeRate rate;
        double drift_ppm;  // how much faster the sound card plays than the machine's clock
    };
    const Case cases[] = {
        {"25 fps, clocks agree", TimecodeRate::Fps25, 0.0},
        {"25 fps, card 1000 ppm fast", TimecodeRate::Fps25, 1000.0},
        {"29.97, card 1000 ppm slow", TimecodeRate::Fps2997Drop, -1000.0},
        {"24 fps, card 100 ppm fast", TimecodeRate::Fps24, 100.0},
    };
    constexpr size_t kBlock = 480;
    constexpr int64_t kRunUs = 6000000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sync::LtcDeviceOut out(c.rate);
        out.now_us = &fake_now;
        out.assume(sync::kLtcSampleRate, kBlock);
        const double block_us = 1e6 * kBlock / sync::kLtcSampleRate / (1.0 + c.drift_ppm * 1e-6);
        std::vector<float> heard;
        std::vector<int64_t> block_heard_us;  // when each block starts to be heard
        int64_t next_frame_us = 0;
        double next_block_us = 0.0;
        int32_t last_ms = -1;
        while (next_block_us < kRunUs) {
            // Engine frames and device blocks, in the order they happen.
            if (double(next_frame_us) <= next_block_us) {
                g_now_us = next_frame_us;
                sync::TimecodeFrame f;
                f.show_ms = int32_t(std::floor(show_at(next_frame_us)));
                f.at_us = next_frame_us;
                f.jumped = last_ms >= 0 && std::abs(f.show_ms - last_ms) > 100;
                last_ms = f.show_ms;
                out.frame(f);
                next_frame_us += 10000;
                continue;
            }
            g_now_us = int64_t(next_block_us);
            float block[kBlock];
            sync::LtcDeviceOut::fill(&out, block, kBlock);
            heard.insert(heard.end(), block, block + kBlock);
            block_heard_us.push_back(int64_t(next_block_us + block_us));
            next_block_us += block_us;
        }
        // The machine time sample i is heard at.
        const auto heard_us = [&](int64_t i) {
            const size_t b = size_t(i) / kBlock;
            return double(block_heard_us[b]) + double(i % int64_t(kBlock)) * block_us / kBlock;
        };
        sync::LtcDecoder decoder(sync::kLtcSampleRate, 0);
        sync::LtcTracker tracker;
        double max_error = 0.0;
        int32_t checked = 0, during_stand = 0;
        sync::LtcFrame last{};
        last.end_us = -1;
        for (size_t at = 0; at + 48 <= heard.size(); at += 48) {
            if (decoder.write(heard.data() + at, 48, tracker) == 0) continue;
            const sync::LtcFrame& frame = tracker.last_frame();
            if (frame.end_us == last.end_us) continue;
            last = frame;
            const int64_t end = std::llround(double(frame.end_us) * 0.048);
            const double t = heard_us(end);
            // Standing is noticed after 100 ms (and the block then playing).
            if (t > 3000000.0 + 130000 && t < 3500000.0) ++during_stand;
            // Up to two blocks made before a jump was told still play the old
            // time; so do those until a standstill is noticed, and the
            // frame that starts the signal again.
            const bool settling =
                (t >= 1500000.0 && t < 1520000.0) || (t >= 3000000.0 && t < 3600000.0);
            if (settling) continue;
            const double ms = sync::timecode_ms(frame.tc, c.rate) + sync::frame_ms(c.rate);
            max_error = std::max(max_error, std::fabs(ms - show_at(int64_t(t))));
            ++checked;
        }
        // Silence while the show stands: no frame ends there.
        EXPECT_EQ(during_stand, 0);
        EXPECT_GT(checked, int32_t(4.5 * sync::frames_per_second(c.rate)));
        EXPECT_LT(max_error, 1.0);
        std::printf("[ figures  ] %-28s %d frames, max error %.2f ms\n", c.name, checked,
                    max_error);
    }
}

}  // namespace
}  // namespace quild
