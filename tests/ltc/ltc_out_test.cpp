// LTC out, checked by reading it back with our own decoder: every frame the
// decoder finds must carry the show time at the sample it ends on, at each
// rate, over drop-frame minutes and across jumps; and a run on the virtual
// clock writes a WAV whose timecode is its frames' show times.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

#include "shell/show_fixture.h"
#include "show/features/timecode_out_run.h"
#include "support/scratch_dir.h"
#include "sync/ltc/ltc_decoder.h"
#include "sync/ltc/ltc_encoder.h"
#include "sync/ltc/ltc_wav_out.h"
#include "sync/ltc_tracker.h"

namespace quild {
namespace {

using sync::TimecodeRate;

constexpr double kPerMs = sync::kLtcSampleRate / 1000.0;

struct ReadBack {
    int32_t frames = 0;         // frames the tracker took as the timecode's own
    double max_error_ms = 0.0;  // their label + one frame against the show time at their end
    int32_t rate_mismatches = 0;
};

// Decodes `samples` in 1 ms pieces; `truth(i)` is the show time (ms) at
// sample i.
ReadBack read_back(std::vector<float> samples, TimecodeRate rate,
                   const std::function<double(int64_t)>& truth) {
    sync::LtcDecoder decoder(sync::kLtcSampleRate, 0);
    sync::LtcTracker tracker;
    ReadBack back;
    sync::Timecode last{99, 0, 0, 0};
    const size_t piece = size_t(kPerMs);
    for (size_t at = 0; at + piece <= samples.size(); at += piece) {
        if (decoder.write(samples.data() + at, piece, tracker) == 0) continue;
        const sync::LtcFrame& frame = tracker.last_frame();
        const sync::Timecode& tc = frame.tc;
        if (tc.hours == last.hours && tc.minutes == last.minutes && tc.seconds == last.seconds &&
            tc.frames == last.frames)
            continue;  // a frame off the line, not yet believed
        last = tc;
        // The decoder's clock is the sample index: its end is a sample number.
        // (The show time just before it: the sample after a frame may be a jump's first.)
        const int64_t end = std::llround(double(frame.end_us) * kPerMs / 1000.0);
        const double show_ms = truth(end - 1) + 1.0 / kPerMs;
        ++back.frames;
        const double ms = sync::timecode_ms(tc, rate) + sync::frame_ms(rate);
        back.max_error_ms = std::max(back.max_error_ms, std::fabs(ms - show_ms));
    }
    if (back.frames > 0 && tracker.rate() != rate) ++back.rate_mismatches;
    return back;
}

struct Leg {
    double from_ms;  // show time at the leg's first sample
    double seconds;
};

TEST(LtcOut, EncoderReadsBackAsTheShowTime) {
    const double minute = 60000.0;
    struct Case {
        const char* name;
        TimecodeRate rate;
        std::vector<Leg> legs;  // each leg after the first is a jump
    };
    const Case cases[] = {
        {"24 fps", TimecodeRate::Fps24, {{0.0, 3.0}}},
        {"25 fps", TimecodeRate::Fps25, {{0.0, 3.0}}},
        {"29.97", TimecodeRate::Fps2997Drop, {{0.0, 3.0}}},
        {"30 fps", TimecodeRate::Fps30, {{0.0, 3.0}}},
        {"25 fps from mid-frame", TimecodeRate::Fps25, {{12345.6, 2.0}}},
        {"29.97 over a minute", TimecodeRate::Fps2997Drop, {{minute - 1000.0, 2.0}}},
        {"29.97 over ten minutes", TimecodeRate::Fps2997Drop, {{10 * minute - 1000.0, 2.0}}},
        {"25 fps jumps on and back",
         TimecodeRate::Fps25,
         {{10000.0, 1.0}, {17010.0, 1.0}, {3000.0, 1.0}}},
        {"29.97 jumps", TimecodeRate::Fps2997Drop, {{1000.0, 1.0}, {3 * minute + 5.0, 1.0}}},
        {"30 fps jumps onto a frame", TimecodeRate::Fps30, {{500.0, 1.0}, {100.0, 1.0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sync::LtcEncoder encoder(c.rate);
        ASSERT_TRUE(encoder.ok());
        std::vector<float> samples;
        std::vector<std::pair<int64_t, double>> starts;  // (first sample, show ms) per leg
        int32_t expected = 0;
        for (const Leg& leg : c.legs) {
            starts.emplace_back(int64_t(samples.size()), leg.from_ms);
            const int64_t position = int64_t(std::llround(leg.from_ms * kPerMs));
            const size_t count = size_t(leg.seconds * sync::kLtcSampleRate);
            // Written in the 10 ms blocks of a 100 Hz run.
            std::vector<float> block(480);
            for (size_t done = 0; done < count; done += block.size()) {
                encoder.write(position + int64_t(done), block.data(), block.size());
                samples.insert(samples.end(), block.begin(), block.end());
            }
            expected += int32_t(leg.seconds * sync::frames_per_second(c.rate));
        }
        const auto truth = [&](int64_t i) {
            auto leg = std::upper_bound(starts.begin(), starts.end(), std::make_pair(i, 1e18));
            --leg;
            return leg->second + double(i - leg->first) / kPerMs;
        };
        const ReadBack back = read_back(samples, c.rate, truth);
        // A jump costs the frame it lands in and the next, which the
        // tracker waits to see confirmed; the first frame finds the level.
        EXPECT_GE(back.frames, expected - 3 * int32_t(c.legs.size()));
        EXPECT_EQ(back.rate_mismatches, 0);
        EXPECT_LT(back.max_error_ms, 0.1);
        std::printf("[ figures  ] %-26s %d frames, max error %.3f ms\n", c.name, back.frames,
                    back.max_error_ms);
    }
}

// Passes each frame to the WAV and keeps it, to know the show time of each sample.
struct KeepFrames final : sync::TimecodeOut {
    sync::TimecodeOut* next = nullptr;
    std::vector<sync::TimecodeFrame> frames;
    void frame(const sync::TimecodeFrame& f) override {
        frames.push_back(f);
        next->frame(f);
    }
};

std::vector<float> read_wav(const std::string& path) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) return {};
    std::vector<float> samples(size_t(info.frames));
    sf_read_float(file, samples.data(), sf_count_t(samples.size()));
    sf_close(file);
    return samples;
}

TEST(LtcOut, AVirtualClockRunWritesItsShowTimeSampleExactly) {
    struct Case {
        const char* name;
        int32_t fps;
        TimecodeRate rate;
        bool loop;
        uint64_t max_frames;
    };
    const Case cases[] = {
        {"50 fps render, 25 fps timecode", 50, TimecodeRate::Fps25, false, 0},
        {"30 fps render, 29.97 timecode", 30, TimecodeRate::Fps2997Drop, false, 0},
        {"looping at 25 fps, 24 fps timecode", 25, TimecodeRate::Fps24, true, 150},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ScratchDir dir("ltc_out");
        platform::HeadlessOptions headless;
        headless.fps = c.fps;
        testing::ShowRun show("00:00:10.000,start\n00:00:12.500,end\nEOF\n", headless);
        show.options.loop = c.loop;
        show.options.max_frames = c.max_frames;
        sync::LtcWavOut wav(dir.path + "/ltc.wav", c.rate);
        std::string error;
        ASSERT_TRUE(wav.open(error)) << error;
        KeepFrames keep;
        keep.next = &wav;
        TimecodeOutRun tell(&keep);
        FeatureRun* const features[] = {&tell};
        show.options.features = features;
        ASSERT_EQ(show.run(), 0);
        ASSERT_TRUE(wav.finish(true, error)) << error;
        const std::vector<float> samples = read_wav(dir.path + "/ltc.wav");
        ASSERT_FALSE(keep.frames.empty());
        // As long as the frames: the last lasts as long as the others.
        const uint32_t first = keep.frames.front().clock_ms;
        const double frame_ms = 1000.0 / c.fps;
        EXPECT_NEAR(double(samples.size()),
                    (keep.frames.back().clock_ms - first + frame_ms) * kPerMs, kPerMs);
        const auto truth = [&](int64_t i) {
            const double clock = first + double(i) / kPerMs;
            auto f = std::upper_bound(
                keep.frames.begin(), keep.frames.end(), clock,
                [](double t, const sync::TimecodeFrame& fr) { return t < double(fr.clock_ms); });
            --f;
            return f->show_ms + (clock - f->clock_ms);
        };
        const ReadBack back = read_back(samples, c.rate, truth);
        const double seconds = double(samples.size()) / sync::kLtcSampleRate;
        EXPECT_GE(back.frames, int32_t(seconds * sync::frames_per_second(c.rate)) - 6);
        EXPECT_EQ(back.rate_mismatches, 0);
        EXPECT_LT(back.max_error_ms, 0.1);
        std::printf("[ figures  ] %-36s %d frames, max error %.3f ms\n", c.name, back.frames,
                    back.max_error_ms);
    }
}

}  // namespace
}  // namespace quild
