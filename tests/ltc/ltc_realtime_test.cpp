// LTC followed in real time by the quild program itself (--headless
// --realtime --ltc-in), from a WAV file and from an audio input, judged by its
// --sync-log.
//
// Every line of the log is a presented frame: when, its show time, the
// source's state and the source's note, which says which LTC frame the
// program had heard last and how long before the reading it ended. That is
// the signal as the program saw it, on the program's own clock: the timecode
// at the reading is the frame's end plus that age (at the pace the timecode
// came in), so the judgement holds however late the program started, a frame
// was presented or a replay ended on a busy machine. The wall clock only
// decides how many lines fall where.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "ltc/ltc_signal.h"
#include "showkit/reference_run.h"
#include "support/scratch_dir.h"
#include "sync/timecode.h"

namespace quild {
namespace {

using sync::Timecode;
using sync::TimecodeRate;

constexpr TimecodeRate kRate = TimecodeRate::Fps25;
constexpr double kFrameMs = 40.0;
constexpr double kOffsetMs = -3600000.0;  // --sync-offset -1:00:00

struct LogLine {
    double at_ms = 0;  // when the frame was presented (CLOCK_MONOTONIC)
    int32_t show_ms = 0;
    std::string state;
    bool heard = false;  // the note names a frame
    Timecode tc;         // the frame heard last
    double age_ms = 0;   // how long before the reading it ended

    int64_t frame() const { return sync::frame_number(tc, kRate); }
    // The timecode's time, offset applied, when the frame heard last ended.
    double end_ms() const { return sync::timecode_ms(tc, kRate) + kFrameMs + kOffsetMs; }
};

std::vector<LogLine> read_log(const std::string& path) {
    std::vector<LogLine> lines;
    std::ifstream in(path);
    std::string text;
    while (std::getline(in, text)) {
        LogLine l;
        long long us = 0;
        char state[16] = {};
        unsigned h = 0, m = 0, s = 0, f = 0;
        char separator = 0;
        const int got = std::sscanf(text.c_str(), "%lld %d %15s heard %u:%u:%u%c%u, %lf ms ago",
                                    &us, &l.show_ms, state, &h, &m, &s, &separator, &f, &l.age_ms);
        if (got < 3) continue;
        l.at_ms = double(us) / 1000.0;
        l.state = state;
        l.heard = got == 9;
        l.tc = {uint8_t(h), uint8_t(m), uint8_t(s), uint8_t(f)};
        lines.push_back(l);
    }
    return lines;
}

// The pace the timecode came in at over the frames `from` to `to`: timecode
// milliseconds per local millisecond, fitted across the lines that heard
// them within a frame and a half, each frame's end placed at its line's time
// less its age. 1 for a file read on the machine's clock; a device that
// delivers its samples slower than the wall clock is followed at its pace.
double pace_of(const std::vector<LogLine>& lines, int64_t from, int64_t to) {
    double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (const LogLine& l : lines) {
        if (!l.heard || l.frame() < from || l.frame() > to || l.age_ms > 1.5 * kFrameMs) continue;
        const double x = l.at_ms - l.age_ms - lines.front().at_ms;
        const double y = l.end_ms();
        n += 1;
        sx += x;
        sy += y;
        sxx += x * x;
        sxy += x * y;
    }
    const double spread = n * sxx - sx * sx;
    return n >= 10 && spread > 0 ? (n * sxy - sx * sy) / spread : 1.0;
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

// 25 fps: 01:00:02:00 for 2.5 s, a jump to 01:00:06:00 for 2 s, 1.5 s quiet.
const Timecode kFirst{1, 0, 2, 0};
const Timecode kJumpedTo{1, 0, 6, 0};

test::LtcSignal realtime_signal() {
    test::LtcSignalPlan plan;
    plan.pieces = {
        {false, 2.5, kFirst},
        {false, 2.0, kJumpedTo},
        {true, 1.5, {}},
    };
    return test::make_ltc_signal(plan);
}

// Runs quild on the default show following `source` for `frames` frames (a
// hundredth of a second each, and the replays besides), with `environment`
// before the command, and returns its sync log (empty when quild could not
// follow and `must_run` is false).
std::vector<LogLine> follow_in_real_time(const std::string& scratch, const std::string& source,
                                         const std::string& environment, int32_t frames,
                                         bool must_run) {
    const std::string show =
        testing::cache_name("show_", std::string(QUILD_BINARY_DIR) + "/showkit");
    EXPECT_TRUE(testing::make_show(show)) << "showkit failed or is not built";
    const std::string log = scratch + "/sync.log";
    const std::string command = environment + " " + std::string(QUILD_BINARY_DIR) +
                                "/quild --data " + show + " --soundtrack " + scratch +
                                "/none.mp3 --headless --realtime --no-seek-cache --ltc-in " +
                                source + " --sync-offset -1:00:00 --sync-log " + log +
                                " --frames " + std::to_string(frames) + " 2>/dev/null";
    const int status = std::system(command.c_str());
    if (must_run) {
        EXPECT_EQ(status, 0) << command;
    } else if (status != 0) {
        return {};
    }
    return read_log(log);
}

// How closely the program follows: a file comes in on the machine's own
// clock; a device delivers its samples at its own uneven pace, in bursts
// when the machine is busy, and the show follows what it delivers.
struct Slack {
    bool own_clock;   // the timecode's pace is the machine's clock
    int64_t lock_by;  // LOCKED once this many frames of the signal were heard
    double lag_ms;    // how much further than a frame the show may be off
};
constexpr Slack kFile{true, 6, 0.0};
constexpr Slack kDevice{false, 15, 100.0};

// The log of a follower of realtime_signal():
//  - Lock: never before the signal's 4th frame was heard, always from the
//    frame `lock_by` on (the show stands meanwhile, then moves there).
//  - LOCKED, the show is within a frame (and the lag) of the timecode, but for
//    the first two frames after the jump (heard, not yet confirmed).
//  - Quiet after the last frame heard: LOCKED up to 2.5 frames at the speed
//    measured, FREEWHEEL for the next second, the show running on at that
//    speed (with the timecode, on the machine's clock), then HOLD, the show
//    standing where FREEWHEEL ended; the spans within 5 % and 2 ms.
// From a device, a frame after a replay (the show moved back or far ahead)
// is not judged: its state was read before the replay and its note after
// it, and a burst delivered meanwhile may part them. Nor are the three
// frames after the device stood (a frame ended half a frame or more later
// than the one before it at the pace fitted, or nothing was heard for 2.5
// frames): the program then heard a dropout, whatever the file holds.
// Where the program presented no frame at all (stalled on a busy machine)
// nothing is judged; the lines that are there must fit.
void expect_followed(const std::vector<LogLine>& lines, const Slack& slack) {
    constexpr double kSlack = 1.05;
    constexpr double kTickMs = 2;
    ASSERT_GT(lines.size(), 300u);
    const LogLine& end = lines.back();
    ASSERT_TRUE(end.heard) << "no timecode heard";
    const int64_t first = sync::frame_number(kFirst, kRate);
    const int64_t jumped_to = sync::frame_number(kJumpedTo, kRate);
    const int64_t last = end.frame();
    ASSERT_GT(last, jumped_to + 40) << "the run after the jump was not heard to its end";
    const double pace_before = pace_of(lines, first, jumped_to - 1);
    const double pace_after = pace_of(lines, last - 31, last);  // the tracker's 32 marks
    if (slack.own_clock) {
        EXPECT_NEAR(pace_before, 1.0, 0.01);
        EXPECT_NEAR(pace_after, 1.0, 0.01);
    }
    const double limit_ms = kFrameMs + slack.lag_ms;
    // The tracker goes FREEWHEEL 2.5 frames after the last frame at the
    // speed it measured: the pace on the machine's clock; from a device,
    // anything from the slowest pace fitted to the fastest speed followed
    // (a burst of samples, stamped back from its delivery at the nominal
    // rate, reads faster than the device's pace).
    const double slowest =
        slack.own_clock ? pace_after / kSlack : std::min(pace_before, pace_after) / kSlack;
    const double fastest = slack.own_clock ? pace_after * kSlack : 1.1;
    const double quiet_from = 2.5 * kFrameMs / fastest - kTickMs;
    const double quiet_to = 2.5 * kFrameMs / slowest + kTickMs;

    int64_t locking_until = 0, locked_from = -1, followed_from = -1;
    double worst_ms = 0, freewheel_from = -1, hold_from = -1;
    const LogLine* freewheel_first = nullptr;
    const LogLine* freewheel_last = nullptr;
    int32_t held_show = -1;
    int64_t settle_until = -1;        // frames up to this one heard after the device stood
    const LogLine* before = nullptr;  // the line that heard the frame before
    double stood_from_ms = -1;        // when the frame before the device last stood ended
    int32_t stage = 0;                // 0 LOCKED, 1 FREEWHEEL, 2 HOLD: only ever onwards
    for (size_t i = 0; i < lines.size(); ++i) {
        const LogLine& l = lines[i];
        SCOPED_TRACE(std::to_string(l.show_ms) + " " + l.state);
        if (!l.heard) {
            EXPECT_EQ(l.state, "STOPPED");
            continue;
        }
        const int64_t n = l.frame();
        const bool before_jump = n < jumped_to;
        const double pace = before_jump ? pace_before : pace_after;
        // From a device, a frame that ended more than half a frame later
        // than the one heard before it at the pace fitted: the device stood
        // (a burst on a busy machine), the program heard a dropout, and the
        // frames after it are followed again as after a jump.
        if (!slack.own_clock && before != nullptr && n > before->frame() &&
            (before->frame() < jumped_to) == before_jump) {
            const double ran_ms = (l.at_ms - l.age_ms) - (before->at_ms - before->age_ms);
            if (ran_ms - double(n - before->frame()) * kFrameMs / pace > kFrameMs / 2) {
                settle_until = std::max(settle_until, n + 3);
                stood_from_ms = before->at_ms - before->age_ms;
            }
        }
        if (before == nullptr || n != before->frame()) before = &l;
        if (!slack.own_clock && i > 0) {
            const double moved = l.show_ms - lines[i - 1].show_ms;
            const double ran = l.at_ms - lines[i - 1].at_ms;
            if (moved < -kTickMs || moved > ran * 1.2 + 2 * kFrameMs) continue;
        }
        const bool locked = l.state == "LOCKED";
        const double truth = l.end_ms() + l.age_ms * pace;
        const double error = std::fabs(l.show_ms - truth);
        const bool quiet = n == last && l.age_ms > kFrameMs;
        // Nothing heard for 2.5 frames before the signal's end: the device
        // stood too.
        if (!quiet && l.age_ms > quiet_from) {
            settle_until = std::max(settle_until, n + 3);
            stood_from_ms = l.at_ms - l.age_ms;
        }
        const bool settling = n <= settle_until;
        if (before_jump) {
            const int64_t heard = n - first + 1;
            if (!locked) locking_until = std::max(locking_until, heard);
            if (locked && locked_from < 0) locked_from = heard;
            EXPECT_TRUE(!locked || heard >= 4) << heard << " frames heard";
            EXPECT_TRUE(locked || settling || heard < slack.lock_by) << heard << " frames heard";
        } else if (!quiet) {
            const int64_t heard = n - jumped_to + 1;
            if (locked && followed_from < 0 && error <= limit_ms) followed_from = heard;
            EXPECT_TRUE(locked || settling || heard < 3) << heard << " frames heard after the jump";
            if (heard < 3) continue;
        }
        if (locked && !settling) {
            worst_ms = std::max(worst_ms, error);
            EXPECT_LE(error, limit_ms) << "LOCKED off the timecode";
        }
        if (!quiet) continue;
        // The quiet counts from the last frame the tracker took in: when the
        // device stood just before the end, perhaps the one before that.
        const double quiet_ms = settling && stood_from_ms >= 0 ? l.at_ms - stood_from_ms : l.age_ms;
        if (l.state == "FREEWHEEL") {
            EXPECT_LE(stage, 1) << "FREEWHEEL after HOLD";
            stage = 1;
            if (freewheel_first == nullptr) freewheel_first = &l;
            freewheel_last = &l;
            EXPECT_GT(quiet_ms, quiet_from);
            EXPECT_LE(l.age_ms, quiet_to + 1000);
            if (slack.own_clock) {
                EXPECT_LE(error, limit_ms) << "FREEWHEEL runs on with the timecode";
            }
        } else if (l.state == "HOLD") {
            stage = 2;
            if (hold_from < 0) {
                hold_from = l.age_ms;
                held_show = l.show_ms;
            }
            EXPECT_GT(quiet_ms, quiet_from + 1000);
            EXPECT_EQ(l.show_ms, held_show) << "the show stands in HOLD";
            if (slack.own_clock) {
                EXPECT_NEAR(l.show_ms, l.end_ms() + 2.5 * kFrameMs + 1000 * pace_after, limit_ms);
            }
        } else {
            EXPECT_EQ(stage, 0) << l.state << " after FREEWHEEL";
            EXPECT_EQ(l.state, "LOCKED");
            EXPECT_LE(l.age_ms, quiet_to);
        }
    }
    // A line in FREEWHEEL's second is FREEWHEEL, and one after it HOLD (the
    // checks above); the program, stalled on a busy machine, may present
    // none in FREEWHEEL. The show's pace across FREEWHEEL, where it lasted
    // long enough to tell.
    double freewheel_pace = pace_after;
    if (freewheel_first != nullptr) {
        freewheel_from = freewheel_first->age_ms;
        const double freewheel_ms = freewheel_last->at_ms - freewheel_first->at_ms;
        if (freewheel_ms >= 100)
            freewheel_pace = (freewheel_last->show_ms - freewheel_first->show_ms) / freewheel_ms;
    }
    std::printf(
        "LOCKING to frame %lld of the signal, LOCKED from frame %lld, the jump followed from its "
        "frame %lld; worst error while LOCKED %.1f ms; pace %.3f then %.3f, %.3f in FREEWHEEL; "
        "quiet: FREEWHEEL from %.1f ms, HOLD from %.1f ms (due from %.1f to %.1f, 1 s more)\n",
        static_cast<long long>(locking_until), static_cast<long long>(locked_from),
        static_cast<long long>(followed_from), worst_ms, pace_before, pace_after, freewheel_pace,
        freewheel_from, hold_from, quiet_from, quiet_to);
    EXPECT_GE(locked_from, 4) << "never LOCKED before the jump";
    EXPECT_GE(followed_from, 1) << "the jump never followed";
    EXPECT_GE(freewheel_pace, slowest) << "FREEWHEEL runs on";
    EXPECT_LE(freewheel_pace, fastest) << "FREEWHEEL runs on";
    EXPECT_EQ(end.state, "HOLD") << "the run ends before HOLD";
}

TEST(LtcRealtime, TheProgramFollowsAFile) {
    test::ScratchDir scratch("ltc_realtime");
    const std::string wav = scratch.path + "/ltc.wav";
    ASSERT_TRUE(write_wav(wav, realtime_signal().samples));
    // The file's 6 s, read on the machine's clock, and HOLD's second after it.
    expect_followed(follow_in_real_time(scratch.path, wav, "", 600, true), kFile);
}

// An audio input device: SDL's disk driver plays a raw file into the
// "default" capture device at its own pace, which sleeps its way through
// the file slower than the wall clock (a percent or two on an idle machine,
// a quarter at a load of 10); the show follows the timecode as the device
// delivers it. The run is long enough to hear the signal's 4.5 s and HOLD
// after it at half the pace.
TEST(LtcRealtime, TheProgramFollowsAnAudioInput) {
    test::ScratchDir scratch("ltc_capture");
    const std::string raw = scratch.path + "/in.raw";
    const std::vector<float> samples = realtime_signal().samples;
    std::FILE* f = std::fopen(raw.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(samples.data(), sizeof(float), samples.size(), f);
    std::fclose(f);
    const std::vector<LogLine> lines = follow_in_real_time(
        scratch.path, "default", "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILEIN=" + raw, 1000, false);
    if (lines.empty()) GTEST_SKIP() << "no SDL audio input here";
    expect_followed(lines, kDevice);
}

}  // namespace
}  // namespace quild
