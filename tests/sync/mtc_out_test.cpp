// MIDI timecode out, checked by reading it back: the bytes a show's time
// makes go through our own byte scanner and tracker (the follower's side),
// frame by frame on a 100 Hz frame clock, and the time the tracker reads must
// be the show's time.
#include "sync/mtc_out.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "sync/mtc_bytes.h"
#include "sync/mtc_tracker.h"

namespace quild::sync {
namespace {

constexpr int64_t kFrameUs = 10000;  // the display's 10 ms frame timer

struct Leg {
    double from_ms;  // the show time of the leg's first frame
    int32_t frames;  // frames of 10 ms played from there
};

struct Case {
    const char* name;
    TimecodeRate rate;
    std::vector<Leg> legs;  // a new leg is a jump
};

struct Result {
    double max_error_ms = 0.0;  // over the frames read LOCKED
    int32_t locked_frames = 0;
    int32_t full_frames = 0;
    std::vector<int32_t> lock_after;    // frames from each leg's start to LOCKED
    std::vector<double> hold_error_ms;  // Full Frame time against the show, per leg
};

struct Wire {
    MtcTracker* tracker;
    int64_t at_us;
    int32_t* full_frames;
};

Result play(const Case& c) {
    MtcOutState out;
    out.rate = c.rate;
    MtcTracker tracker;
    Result result;
    int64_t at_us = 0;
    for (const Leg& leg : c.legs) {
        result.lock_after.push_back(-1);
        result.hold_error_ms.push_back(-1.0);
        for (int32_t i = 0; i < leg.frames; ++i, at_us += kFrameUs) {
            const double show_ms = leg.from_ms + 10.0 * i;
            Wire wire{&tracker, at_us, &result.full_frames};
            mtc_out(out, show_ms, i == 0, &wire, [](void* user, const uint8_t* bytes, uint32_t n) {
                auto* w = static_cast<Wire*>(user);
                if (bytes[0] == 0xF0) ++*w->full_frames;
                find_mtc(bytes, n, w->at_us, w->tracker, [](void* t, const MtcMessage& m) {
                    static_cast<MtcTracker*>(t)->message(m);
                });
            });
            const SourceReading r = tracker.read(at_us);
            if (i == 0 && r.state == SyncState::Hold)
                result.hold_error_ms.back() = std::fabs(r.time_ms - show_ms);
            if (r.state != SyncState::Locked) continue;
            if (result.lock_after.back() < 0) result.lock_after.back() = i;
            ++result.locked_frames;
            result.max_error_ms = std::max(result.max_error_ms, std::fabs(r.time_ms - show_ms));
        }
    }
    return result;
}

TEST(MtcOut, ReadsBackAsTheShowTime) {
    const double minute = 60000.0;
    const Case cases[] = {
        {"24 fps from the start", TimecodeRate::Fps24, {{0.0, 300}}},
        {"25 fps from the start", TimecodeRate::Fps25, {{0.0, 300}}},
        {"29.97 from the start", TimecodeRate::Fps2997Drop, {{0.0, 300}}},
        {"30 fps from the start", TimecodeRate::Fps30, {{0.0, 300}}},
        {"25 fps mid-frame", TimecodeRate::Fps25, {{12345.0, 300}}},
        // Drop-frame: minute 1 skips labels 0 and 1, minute 10 keeps them.
        {"29.97 over a minute", TimecodeRate::Fps2997Drop, {{minute - 1000.0, 300}}},
        {"29.97 over ten minutes", TimecodeRate::Fps2997Drop, {{10 * minute - 1000.0, 300}}},
        {"29.97 over an hour", TimecodeRate::Fps2997Drop, {{60 * minute - 1000.0, 300}}},
        {"25 fps jumps on and back",
         TimecodeRate::Fps25,
         {{10000.0, 100}, {17000.0, 100}, {3000.0, 100}}},
        {"29.97 jumps over minutes",
         TimecodeRate::Fps2997Drop,
         {{1000.0, 100}, {3 * minute + 5.0, 100}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result r = play(c);
        const double frame = frame_ms(c.rate);
        // Each leg starts with a Full Frame that holds the follower at the
        // frame the show is in, and locks again on the first whole block of
        // quarter frames (at most two frames to its start, two to arrive).
        EXPECT_EQ(r.full_frames, int32_t(c.legs.size()));
        for (size_t leg = 0; leg < c.legs.size(); ++leg) {
            EXPECT_GE(r.hold_error_ms[leg], 0.0) << "leg " << leg << " held nowhere";
            EXPECT_LT(r.hold_error_ms[leg], frame) << "leg " << leg;
            EXPECT_GE(r.lock_after[leg], 0) << "leg " << leg << " never locked";
            EXPECT_LE(r.lock_after[leg] * 10.0, 4 * frame + 10.0) << "leg " << leg;
        }
        // Once locked, every frame of the leg reads LOCKED.
        int32_t frames = 0;
        for (size_t leg = 0; leg < c.legs.size(); ++leg)
            frames += c.legs[leg].frames - r.lock_after[leg];
        EXPECT_EQ(r.locked_frames, frames);
        // Pieces go out on the frame after they fall due, up to 10 ms late.
        EXPECT_LT(r.max_error_ms, 10.0 + 1.0);
        std::printf("[ figures  ] %-28s max error %.2f ms, lock after %d frames\n", c.name,
                    r.max_error_ms, r.lock_after.back());
    }
}

TEST(MtcOut, TimeThatStandsSendsNothingAndAFarRunIsAJump) {
    MtcOutState out;
    std::vector<std::vector<uint8_t>> sent;
    auto record = [](void* user, const uint8_t* bytes, uint32_t n) {
        static_cast<std::vector<std::vector<uint8_t>>*>(user)->emplace_back(bytes, bytes + n);
    };
    // 25 fps: a quarter frame is 10 ms. The first call places with a Full
    // Frame of 00:00:01:05 (1.2 s is frame 30).
    EXPECT_EQ(mtc_out(out, 1200.0, false, &sent, record), 1u);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], (std::vector<uint8_t>{0xF0, 0x7F, 0x7F, 0x01, 0x01, 0x20, 0, 1, 5, 0xF7}));
    EXPECT_EQ(mtc_out(out, 1205.0, false, &sent, record), 0u);  // same quarter
    EXPECT_EQ(mtc_out(out, 1205.0, false, &sent, record), 0u);  // standing
    // 1.21 s and 1.22 s: quarter frames 121 and 122, pieces 1 and 2 of the
    // block of frame 30 (00:00:01:05): frames high nibble, seconds low.
    EXPECT_EQ(mtc_out(out, 1229.0, false, &sent, record), 2u);
    EXPECT_EQ(sent[1], (std::vector<uint8_t>{0xF1, 0x10}));
    EXPECT_EQ(sent[2], (std::vector<uint8_t>{0xF1, 0x21}));
    // Eight pieces due at once are still a run; nine are a jump.
    EXPECT_EQ(mtc_out(out, 1309.0, false, &sent, record), 8u);
    EXPECT_EQ(mtc_out(out, 1399.0, false, &sent, record), 1u);
    EXPECT_EQ(sent.back()[0], 0xF0);
    // Back by a quarter frame or more is a jump too.
    EXPECT_EQ(mtc_out(out, 1385.0, false, &sent, record), 1u);
    EXPECT_EQ(sent.back()[0], 0xF0);
}

}  // namespace
}  // namespace quild::sync
