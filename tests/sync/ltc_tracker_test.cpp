// The LTC tracker fed frames directly: locking, damaged frames, jumps, quiet,
// and sequences with lost frames, locates and changes of rate at each rate.
#include "sync/ltc_tracker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "sync/follow_check.h"

namespace quild::sync {
namespace {

constexpr int64_t kFrameUs = 40000;  // 25 fps

// Frame `n` of a 25 fps run starting at label `first`, heard from `at_us`.
LtcFrame frame_of(int64_t first, int64_t n, int64_t at_us) {
    LtcFrame f;
    f.tc = timecode_of(first + n, TimecodeRate::Fps25);
    f.start_us = at_us + n * kFrameUs;
    f.end_us = f.start_us + kFrameUs;
    return f;
}

TEST(LtcTracker, LocksOnTheFourthFrameAndReportsTheFramesEnd) {
    LtcTracker tracker;
    EXPECT_EQ(tracker.read(0).state, SyncState::Stopped);
    // Labels 20..: the rate shows itself at the wrap after label 24.
    for (int n = 0; n < 4; ++n) {
        const LtcFrame f = frame_of(20, n, 0);
        tracker.frame(f);
        const SourceReading r = tracker.read(f.end_us);
        EXPECT_EQ(r.state, n < 3 ? SyncState::Locking : SyncState::Locked) << n;
        // The label's start plus one frame, at the moment the frame ends.
        EXPECT_NEAR(r.time_ms, (20 + n + 1) * 40.0, 0.01);
    }
}

TEST(LtcTracker, OneDamagedFrameMovesNothingTwoAgreeingFramesJump) {
    LtcTracker tracker;
    int n = 0;
    for (; n < 10; ++n) tracker.frame(frame_of(0, n, 0));
    ASSERT_EQ(tracker.read(n * kFrameUs).state, SyncState::Locked);
    // A stray label, then the run goes on: no jump.
    LtcFrame stray = frame_of(5000, n, 0);
    tracker.frame(stray);
    SourceReading r = tracker.read(stray.end_us);
    EXPECT_FALSE(r.jumped);
    EXPECT_NEAR(r.time_ms, (n + 1) * 40.0, 0.5);
    ++n;
    tracker.frame(frame_of(0, n, 0));
    r = tracker.read((n + 1) * kFrameUs);
    EXPECT_FALSE(r.jumped);
    EXPECT_NEAR(r.time_ms, (n + 1) * 40.0, 0.5);
    // Two frames in a row elsewhere: a jump, reported once.
    ++n;
    tracker.frame(frame_of(9000 - n, n, 0));
    EXPECT_FALSE(tracker.read((n + 1) * kFrameUs).jumped);
    ++n;
    tracker.frame(frame_of(9000 - n + 1, n, 0));
    r = tracker.read((n + 1) * kFrameUs);
    EXPECT_TRUE(r.jumped);
    EXPECT_EQ(r.state, SyncState::Locked);
    EXPECT_NEAR(r.time_ms, (9001 + 1) * 40.0, 0.5);
    EXPECT_FALSE(tracker.read((n + 1) * kFrameUs).jumped);
}

// The note is the source as the follower heard it: the latest frame
// decoded, trusted or not, and how long before the reading it ended.
TEST(LtcTracker, TheNoteSaysWhichFrameWasHeardLastAndWhen) {
    LtcTracker tracker;
    EXPECT_EQ(tracker.read(0).note, nullptr);
    int n = 0;
    for (; n < 10; ++n) tracker.frame(frame_of(0, n, 0));
    EXPECT_STREQ(tracker.read(n * kFrameUs + 12300).note, "heard 00:00:00:09, 12.3 ms ago");
    const LtcFrame stray = frame_of(5000, n, 0);
    tracker.frame(stray);
    const SourceReading r = tracker.read(stray.end_us + 1500000);
    EXPECT_EQ(r.state, SyncState::Hold);
    EXPECT_STREQ(r.note, "heard 00:03:20:10, 1500.0 ms ago");
}

TEST(LtcTracker, QuietSourceFreewheelsThenHolds) {
    LtcTrackerRules rules;
    rules.freewheel_us = 500000;
    LtcTracker tracker(rules);
    for (int n = 0; n < 30; ++n) tracker.frame(frame_of(0, n, 0));
    const int64_t last_end = 30 * kFrameUs;
    struct Step {
        int64_t after_us;
        SyncState state;
    };
    // Two frames missing (2.5 frame lengths of quiet), then the freewheel time.
    const Step steps[] = {
        {kFrameUs * 2, SyncState::Locked},
        {kFrameUs * 2 + kFrameUs / 2 + 1, SyncState::Freewheel},
        {kFrameUs * 2 + kFrameUs / 2 + 500000, SyncState::Freewheel},
        {kFrameUs * 2 + kFrameUs / 2 + 500001, SyncState::Hold},
    };
    for (const Step& s : steps) {
        const SourceReading r = tracker.read(last_end + s.after_us);
        EXPECT_EQ(r.state, s.state) << s.after_us;
        if (s.state == SyncState::Freewheel) {
            EXPECT_NEAR(r.time_ms, 30 * 40.0 + s.after_us / 1000.0, 0.5);
        }
    }
    // HOLD stands where the freewheel ended.
    const double held = tracker.read(last_end + 2000000).time_ms;
    EXPECT_NEAR(held, 30 * 40.0 + 100.0 + 500.0, 0.5);
    // The run resumes where it would have been: LOCKING again, then LOCKED.
    tracker.frame(frame_of(0, 80, 0));
    EXPECT_EQ(tracker.read(81 * kFrameUs).state, SyncState::Locking);
}

// A source that stands for a while and goes on from the same label: the
// speed is measured anew after the gap, and a frame whose last bit waited
// for the sound to return is left out (when it ended is not known).
TEST(LtcTracker, APauseNeitherSlowsTheSpeedNorStretchesAFrame) {
    LtcTracker tracker;
    int n = 0;
    for (; n < 30; ++n) tracker.frame(frame_of(0, n, 0));
    ASSERT_EQ(tracker.read(n * kFrameUs).state, SyncState::Locked);
    constexpr int64_t kPauseUs = 300000;
    // A pause between frames 29 and 30.
    for (; n < 34; ++n) tracker.frame(frame_of(0, n, kPauseUs));
    SourceReading r = tracker.read(n * kFrameUs + kPauseUs);
    EXPECT_EQ(r.state, SyncState::Locked);
    EXPECT_NEAR(r.speed, 1.0, 1e-6);
    EXPECT_NEAR(r.time_ms, n * 40.0, 0.5);
    // A pause inside frame 34: heard to end after it.
    LtcFrame stretched = frame_of(0, n, kPauseUs);
    stretched.end_us += kPauseUs;
    tracker.frame(stretched);
    EXPECT_EQ(tracker.last_timecode().frames, timecode_of(33, TimecodeRate::Fps25).frames);
    for (++n; n < 38; ++n) tracker.frame(frame_of(0, n, 2 * kPauseUs));
    r = tracker.read(n * kFrameUs + 2 * kPauseUs);
    EXPECT_EQ(r.state, SyncState::Locked);
    EXPECT_NEAR(r.speed, 1.0, 1e-6);
    EXPECT_NEAR(r.time_ms, n * 40.0, 0.5);
}

// How a stretch of timecode reaches the tracker.
enum class Heard : uint8_t {
    Yes,
    Dropout,  // not heard; the source runs on through it
    Pause,    // not heard; the source stands (its time is unknown meanwhile)
    Damaged,  // heard with these labels, while the source runs on as before
    // Not heard; the source runs on through it, and the frame before it is
    // heard to end only when the sound returns (its last bit waits for the
    // next edge), so it seems as long as itself and the dropout together.
    DropoutInFrame,
    // Played backwards from the end of label `first`: the decoder leaves
    // such frames out, while the source runs down.
    Backwards,
};

// A stretch of timecode: `frames` frames from label `first` at `rate`,
// played at `speed`.
struct Piece {
    TimecodeRate rate;
    Timecode first;
    int32_t frames;
    Heard heard = Heard::Yes;
    double speed = 1.0;
};

struct Played {
    SyncState state = SyncState::Stopped;
    double time_ms = 0;   // the tracker's reading at the end
    double show_ms = 0;   // a show that followed it
    double truth_ms = 0;  // the source's true time at the end
    int32_t jumps = 0;
    bool kept_promise = true;  // never LOCKED more than a frame off, once settled
    double worst_frames = 0;
};

// Plays `pieces` back to back into a tracker read every 10 ms, as a show
// following it would, judging every reading against the true time and the
// true rate's frame.
Played play(const std::vector<Piece>& pieces) {
    struct Span {
        int64_t start_us;
        double start_ms;
        double speed;
        TimecodeRate rate;
    };
    std::vector<LtcFrame> frames;
    std::vector<Span> spans;
    test::LockCheck check;
    // Two frames to hear a jump and confirm it, one more for the reading.
    check.settle_ms = 3 * frame_ms(TimecodeRate::Fps24) + 10;
    std::vector<int64_t> discontinuities;
    double at_us = 0;
    for (const Piece& p : pieces) {
        const double frame_us = frame_ms(p.rate) * 1000.0 / p.speed;
        const bool backwards = p.heard == Heard::Backwards;
        const Span span{int64_t(std::llround(at_us)),
                        p.heard == Heard::Pause ? -1.0
                        : backwards             ? timecode_ms(p.first, p.rate) + frame_ms(p.rate)
                                                : timecode_ms(p.first, p.rate),
                        backwards ? -p.speed : p.speed, p.rate};
        if (!spans.empty() && p.heard != Heard::Damaged) {
            const Span& before = spans.back();
            const double ran_on =
                before.start_ms + (span.start_us - before.start_us) / 1000.0 * before.speed;
            if (before.start_ms < 0 || span.start_ms < 0 ||
                std::fabs(ran_on - span.start_ms) > 0.5 || (before.speed < 0) != (span.speed < 0))
                discontinuities.push_back(span.start_us);
        }
        if (p.heard == Heard::DropoutInFrame && !frames.empty())
            frames.back().end_us = int64_t(std::llround(at_us + p.frames * frame_us));
        if (p.heard != Heard::Damaged) spans.push_back(span);
        const int64_t first = frame_number(p.first, p.rate);
        for (int32_t k = 0; k < p.frames; ++k) {
            LtcFrame f;
            f.tc = timecode_of(first + k, p.rate);
            f.drop_frame = p.rate == TimecodeRate::Fps2997Drop;
            f.start_us = int64_t(std::llround(at_us + k * frame_us));
            f.end_us = int64_t(std::llround(at_us + (k + 1) * frame_us));
            if (p.heard == Heard::Yes || p.heard == Heard::Damaged) frames.push_back(f);
        }
        at_us += p.frames * frame_us;
    }
    LtcTracker tracker;
    test::FollowedShow show;
    Played played;
    size_t next = 0;
    size_t next_jump = 0;
    for (int64_t now = 10000; now <= int64_t(at_us); now += 10000) {
        while (next < frames.size() && frames[next].end_us <= now) tracker.frame(frames[next++]);
        while (next_jump < discontinuities.size() && discontinuities[next_jump] <= now)
            check.discontinuity(discontinuities[next_jump++]);
        const SourceReading r = tracker.read(now);
        const Span* span = &spans.front();
        for (const Span& sp : spans)
            if (sp.start_us <= now) span = &sp;
        const double truth = span->start_ms < 0
                                 ? -1.0
                                 : span->start_ms + (now - span->start_us) / 1000.0 * span->speed;
        if (!check.check(r, now, truth, frame_ms(span->rate))) played.kept_promise = false;
        show.step(r, frame_ms(tracker.rate()), 10.0);
        played.jumps += r.jumped ? 1 : 0;
        played.state = r.state;
        played.time_ms = r.time_ms;
        played.show_ms = show.show_ms;
        played.truth_ms = truth;
    }
    played.worst_frames = check.worst_frames;
    return played;
}

TimecodeRate next_rate(TimecodeRate rate) {
    switch (rate) {
        case TimecodeRate::Fps24:
            return TimecodeRate::Fps25;
        case TimecodeRate::Fps25:
            return TimecodeRate::Fps2997Drop;
        case TimecodeRate::Fps2997Drop:
            return TimecodeRate::Fps30;
        case TimecodeRate::Fps30:
            return TimecodeRate::Fps24;
    }
    return rate;
}

// At each rate, from 00:10:00:00 (a minute drop-frame keeps whole): the last
// frame of a second lost, the labels skipping from 23 to 00 (a 24 fps wrap,
// a skip at every other rate), a locate to :00, a locate backwards, the
// next rate from :00 of the next second (and 25 fps 8 % fast from there,
// whose frames are near 30 fps at 0.9 long), a pause of half a second and one
// long enough to HOLD, each going on from the next label, and a dropout
// whose first frame back is damaged into the label after the last one heard
// (in line by its label, three frames late), and labels 0 to 23 twice (two
// skips to :00) followed by frames near 24 fps long, 25 fps played 2 % slow,
// which must not make two wraps after 23 at 24 fps; and a locate, 2 % faster,
// whose second frame is heard to end only after a dropout of the next (so it
// seems nearly two frames long, as if played at half speed), the source then
// playing backwards for a while, unheard, before it goes on forwards: the
// stretched frame confirms nothing and measures no speed, and the show never
// runs on forwards LOCKED after the source turned back; and 25 fps 2 % slow
// from :00 of the next second (a change of rate at the second), its first
// :24 lost: two wraps after 23 in frames of one length, as long as 24 fps
// 2 % fast, of which the first came with the change and decides nothing. Every sequence ends LOCKED
// with the tracker and a show following it within a frame of the truth, and LOCKED is never more
// than a frame off except just after the source moved.
TEST(LtcTracker, FrameSequencesAtEveryRate) {
    const TimecodeRate rates[] = {TimecodeRate::Fps24, TimecodeRate::Fps25,
                                  TimecodeRate::Fps2997Drop, TimecodeRate::Fps30};
    for (TimecodeRate rate : rates) {
        const int32_t n = labels_per_second(rate);
        const uint8_t last = uint8_t(n - 1);
        struct Row {
            std::string name;
            std::vector<Piece> pieces;
            int32_t jumps;  // the jumps the tracker reports; -1: any
        };
        const TimecodeRate other = next_rate(rate);
        // Frames near 24 fps long: 25 fps played 2 % slow (24 fps after 25).
        const TimecodeRate near24 =
            rate == TimecodeRate::Fps25 ? TimecodeRate::Fps24 : TimecodeRate::Fps25;
        const Row rows[] = {
            {"last frame of a second lost",
             {{rate, {0, 10, 0, 0}, 2 * n - 1},
              {rate, {0, 10, 1, last}, 1, Heard::Dropout},
              {rate, {0, 10, 2, 0}, 2 * n}},
             1},
            {"23 then 00",
             {{rate, {0, 10, 0, 0}, n + 24}, {rate, {0, 10, 2, 0}, 2 * n}},
             rate == TimecodeRate::Fps24 ? 0 : 1},
            {"locate to :00", {{rate, {0, 10, 0, 0}, 2 * n - 1}, {rate, {2, 30, 0, 0}, 2 * n}}, 1},
            {"locate backwards",
             {{rate, {0, 10, 0, 0}, 2 * n - 1}, {rate, {0, 9, 50, 5}, 2 * n}},
             1},
            {"change of rate",
             {{rate, {0, 10, 0, 0}, 2 * n}, {other, {0, 10, 2, 0}, 3 * labels_per_second(other)}},
             -1},
            {"next second 25 fps, 8 % fast",
             {{rate, {0, 10, 0, 0}, 2 * n},
              {TimecodeRate::Fps25, {0, 10, 2, 0}, 75, Heard::Yes, 1.08}},
             -1},
            {"a pause",
             {{rate, {0, 10, 0, 0}, 2 * n - 1},
              {rate, {}, n / 2, Heard::Pause},
              {rate, {0, 10, 1, last}, 2 * n}},
             1},
            {"a pause into HOLD",
             {{rate, {0, 10, 0, 0}, 2 * n - 1},
              {rate, {}, 2 * n, Heard::Pause},
              {rate, {0, 10, 1, last}, 2 * n}},
             0},
            {"23 then 00 twice, then 0.98",
             {{rate, {0, 10, 0, 0}, n + 24},
              {rate, {0, 10, 2, 0}, 24},
              {near24, {0, 10, 3, 0}, 3 * labels_per_second(near24), Heard::Yes, 0.98}},
             -1},
            {"a dropout, then one label on",
             {{rate, {0, 10, 0, 0}, 2 * n - 1},
              {rate, {0, 10, 1, last}, 3, Heard::Dropout},
              {rate, {0, 10, 1, last}, 1, Heard::Damaged},
              {rate, {0, 10, 2, 3}, 2 * n}},
             1},
            {"next second 25 fps 2 % slow, 24 lost",
             {{rate, {0, 10, 0, 0}, 2 * n, Heard::Yes, 0.98},
              {TimecodeRate::Fps25, {0, 10, 2, 0}, 24, Heard::Yes, 0.98},
              {TimecodeRate::Fps25, {0, 10, 3, 0}, 100, Heard::Yes, 0.98}},
             -1},
            {"a frame across a dropout, then backwards",
             {{rate, {0, 10, 0, 0}, 2 * n},
              {rate, {0, 10, 5, 10}, 2, Heard::Yes, 1.02},
              {rate, {0, 10, 5, 12}, 1, Heard::DropoutInFrame, 1.02},
              {rate, {0, 10, 5, 12}, 8, Heard::Backwards, 1.02},
              {rate, {0, 10, 5, 5}, 2 * n, Heard::Yes, 1.02}},
             1},
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.name + " at " + std::to_string(frames_per_second(rate)));
            const Played p = play(row.pieces);
            const double frame = frame_ms(row.pieces.back().rate);
            std::printf(
                "[ table    ] %5.2f fps  %-28s %-7s time %+6.1f ms  show %+6.1f ms  "
                "jumps %d  worst while LOCKED %.2f frames\n",
                frames_per_second(rate), row.name.c_str(), state_name(p.state),
                p.time_ms - p.truth_ms, p.show_ms - p.truth_ms, p.jumps, p.worst_frames);
            EXPECT_EQ(p.state, SyncState::Locked);
            EXPECT_NEAR(p.time_ms, p.truth_ms, frame);
            EXPECT_NEAR(p.show_ms, p.truth_ms, frame);
            if (row.jumps >= 0) {
                EXPECT_EQ(p.jumps, row.jumps);
            }
            EXPECT_TRUE(p.kept_promise) << "worst " << p.worst_frames << " frames";
        }
    }
}

}  // namespace
}  // namespace quild::sync
