// LTC from a WAV file followed in real time by the quild program itself
// (--headless --realtime --ltc-in FILE), read back from its --sync-log.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "ltc/ltc_signal.h"
#include "showkit/reference_run.h"
#include "support/scratch_dir.h"

namespace quild {
namespace {

struct LogLine {
    double t_ms;  // since the first line
    int32_t show_ms;
    std::string state;
};

std::vector<LogLine> read_log(const std::string& path) {
    std::vector<LogLine> lines;
    std::ifstream in(path);
    long long us = 0;
    int32_t show = 0;
    std::string state;
    long long first = -1;
    while (in >> us >> show >> state) {
        if (first < 0) first = us;
        lines.push_back({double(us - first) / 1000.0, show, state});
    }
    return lines;
}

bool write_wav(const std::string& path, const std::vector<float>& samples) {
    SF_INFO info{};
    info.samplerate = 48000;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (f == nullptr) return false;
    const sf_count_t n = sf_writef_float(f, samples.data(), sf_count_t(samples.size()));
    sf_close(f);
    return n == sf_count_t(samples.size());
}

// 25 fps: 01:00:02:00 for 2.5 s, a jump to 01:00:09:00 for 2 s, 1.5 s quiet.
test::LtcSignal realtime_signal() {
    test::LtcSignalPlan plan;
    plan.pieces = {
        {false, 2.5, {1, 0, 2, 0}},
        {false, 2.0, {1, 0, 9, 0}},
        {true, 1.5, {}},
    };
    return test::make_ltc_signal(plan);
}

// Runs quild on the default show following `source` for six seconds, with
// `environment` before the command, and returns its sync log (empty when
// quild could not follow and `must_run` is false).
std::vector<LogLine> follow_in_real_time(const std::string& scratch, const std::string& source,
                                         const std::string& environment, bool must_run) {
    const std::string show =
        testing::cache_name("show_", std::string(QUILD_BINARY_DIR) + "/showkit");
    EXPECT_TRUE(testing::make_show(show)) << "showkit failed or is not built";
    const std::string log = scratch + "/sync.log";
    const std::string command =
        environment + " " + std::string(QUILD_BINARY_DIR) + "/quild --data " + show +
        " --soundtrack " + scratch + "/none.mp3 --headless --realtime --no-seek-cache --ltc-in " +
        source + " --sync-offset -1:00:00 --sync-log " + log + " --frames 600 2>/dev/null";
    const int status = std::system(command.c_str());
    if (must_run) {
        EXPECT_EQ(status, 0) << command;
    } else if (status != 0) {
        return {};
    }
    return read_log(log);
}

// The log of a follower of realtime_signal(), heard from the first frame on.
// `pace_ms`: how far the device's own pace may carry the timecode from the
// wall clock over the run (0 for a file, read on the machine's clock).
void expect_followed(const std::vector<LogLine>& lines, double pace_ms) {
    ASSERT_GT(lines.size(), 300u);
    double locked_at = -1, jumped_at = -1, freewheel_at = -1, hold_at = -1;
    double worst_before_jump = 0;
    int32_t held_show = -1;
    for (const LogLine& l : lines) {
        if (locked_at < 0 && l.state == "LOCKED") locked_at = l.t_ms;
        if (jumped_at < 0 && l.show_ms >= 9000) jumped_at = l.t_ms;
        if (freewheel_at < 0 && l.state == "FREEWHEEL") freewheel_at = l.t_ms;
        if (hold_at < 0 && l.state == "HOLD") {
            hold_at = l.t_ms;
            held_show = l.show_ms;
        }
        if (hold_at >= 0) {
            EXPECT_EQ(l.show_ms, held_show) << "the show stands in HOLD";
        }
        // Settled on the first run: the show time is the timecode's, within
        // a frame and the 10 ms the log lines are apart.
        if (locked_at >= 0 && l.t_ms > locked_at + 300 && l.t_ms < 2400) {
            const double expected = 2000.0 + l.t_ms;
            worst_before_jump = std::max(worst_before_jump, std::abs(l.show_ms - expected));
        }
    }
    std::printf(
        "locked after %.0f ms, jump shown %.0f ms after it came, freewheel at %.0f ms, "
        "hold at %.0f ms, worst error %.1f ms\n",
        locked_at, jumped_at - 2500, freewheel_at, hold_at, worst_before_jump);
    // Four frames to lock, then the show moves to the timecode (a replay of
    // two seconds of show) before the first LOCKED frame is presented.
    EXPECT_GE(locked_at, 4 * 40);
    EXPECT_LE(locked_at, 4 * 40 + 400);
    EXPECT_LE(worst_before_jump, 40 + 20 + pace_ms);
    ASSERT_GE(jumped_at, 2500);
    // Three frames to hear and confirm the jump, plus the replay to 9 s.
    EXPECT_LE(jumped_at, 2500 + 3 * 40 + 1000);
    EXPECT_GE(freewheel_at, 4500 - pace_ms * 2);
    EXPECT_LE(freewheel_at, 4500 + 3 * 40 + 50 + pace_ms * 2);
    EXPECT_GE(hold_at, freewheel_at + 950);
    EXPECT_LE(hold_at, freewheel_at + 1100);
}

TEST(LtcRealtime, TheProgramFollowsAFile) {
    test::ScratchDir scratch("ltc_realtime");
    const std::string wav = scratch.path + "/ltc.wav";
    ASSERT_TRUE(write_wav(wav, realtime_signal().samples));
    expect_followed(follow_in_real_time(scratch.path, wav, "", true), 0);
}

// An audio input device: SDL's disk driver plays a raw file into the
// "default" capture device at its own pace, which sleeps its way through
// the file a percent or two slower than the wall clock; the show follows
// the timecode as the device delivers it.
TEST(LtcRealtime, TheProgramFollowsAnAudioInput) {
    test::ScratchDir scratch("ltc_capture");
    const std::string raw = scratch.path + "/in.raw";
    const std::vector<float> samples = realtime_signal().samples;
    std::FILE* f = std::fopen(raw.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(samples.data(), sizeof(float), samples.size(), f);
    std::fclose(f);
    const std::vector<LogLine> lines = follow_in_real_time(
        scratch.path, "default", "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILEIN=" + raw, false);
    if (lines.empty()) GTEST_SKIP() << "no SDL audio input here";
    expect_followed(lines, 100);
}

}  // namespace
}  // namespace quild
