// MIDI timecode through the byte scanner and the tracker: stamped bytes in,
// the state and the source's time out.
#include "sync/mtc_tracker.h"

#include <gtest/gtest.h>

#include <vector>

#include "sync/mtc_bytes.h"

namespace quild::sync {
namespace {

struct Input {
    int64_t at_us;
    std::vector<uint8_t> bytes;
};

void feed(MtcTracker& tracker, const Input& input) {
    find_mtc(input.bytes.data(), input.bytes.size(), input.at_us, &tracker,
             [](void* user, const MtcMessage& m) { static_cast<MtcTracker*>(user)->message(m); });
}

uint8_t rate_bits(TimecodeRate rate) {
    return rate == TimecodeRate::Fps24         ? 0
           : rate == TimecodeRate::Fps25       ? 1
           : rate == TimecodeRate::Fps2997Drop ? 2
                                               : 3;
}

// The quarter frame carrying piece `piece` of the block labelled `tc`.
Input quarter(int64_t at_us, const Timecode& tc, TimecodeRate rate, int32_t piece) {
    uint8_t nibble = 0;
    switch (piece) {
        case 0:
            nibble = tc.frames & 15;
            break;
        case 1:
            nibble = tc.frames >> 4;
            break;
        case 2:
            nibble = tc.seconds & 15;
            break;
        case 3:
            nibble = tc.seconds >> 4;
            break;
        case 4:
            nibble = tc.minutes & 15;
            break;
        case 5:
            nibble = tc.minutes >> 4;
            break;
        case 6:
            nibble = tc.hours & 15;
            break;
        default:
            nibble = uint8_t(tc.hours >> 4 | rate_bits(rate) << 1);
            break;
    }
    return {at_us, {0xF1, uint8_t(piece << 4 | nibble)}};
}

Input full_frame(int64_t at_us, const Timecode& tc, TimecodeRate rate) {
    return {at_us,
            {0xF0, 0x7F, 0x7F, 0x01, 0x01, uint8_t(rate_bits(rate) << 5 | tc.hours), tc.minutes,
             tc.seconds, tc.frames, 0xF7}};
}

// Quarter frames of a source playing forwards at speed 1 from frame `first`
// (an even frame: blocks start every second frame), from local time 0 on.
struct Player {
    TimecodeRate rate = TimecodeRate::Fps25;
    int64_t first = 0;
    int64_t start_us = 0;

    int64_t quarter_us() const { return int64_t(frame_ms(rate) * 250.0); }
    // The `n`th quarter frame sent (n = 0: piece 0 of the first block).
    Input nth(int64_t n) const {
        const Timecode tc = timecode_of(first + n / 8 * 2, rate);
        return quarter(start_us + n * quarter_us(), tc, rate, int32_t(n % 8));
    }
    // The source's time when the `n`th quarter frame arrives.
    double ms_at(int64_t n) const {
        return double(first) * frame_ms(rate) + double(n) * frame_ms(rate) / 4.0;
    }
};

TEST(MtcTracker, LocksOnTheEighthQuarterFrameTwoFramesOn) {
    Player player;
    player.first = 100;
    MtcTracker tracker;
    EXPECT_EQ(tracker.read(0).state, SyncState::Stopped);
    for (int64_t n = 0; n < 8; ++n) {
        const Input in = player.nth(n);
        feed(tracker, in);
        const SourceReading r = tracker.read(in.at_us);
        ASSERT_EQ(r.state, n < 7 ? SyncState::Locking : SyncState::Locked) << n;
        EXPECT_EQ(r.jumped, n == 7) << n;  // the lock moves the show that stood
    }
    // Piece 7 arrives 1 3/4 frames after the label; the next block starts 2 frames on.
    EXPECT_NEAR(tracker.read(7 * player.quarter_us()).time_ms, 101.75 * 40.0, 0.01);
    EXPECT_NEAR(tracker.read(8 * player.quarter_us()).time_ms, 102 * 40.0, 0.01);
    // Running on, every piece is a mark of the time.
    for (int64_t n = 8; n < 40; ++n) feed(tracker, player.nth(n));
    const SourceReading r = tracker.read(39 * player.quarter_us() + 5000);
    EXPECT_EQ(r.state, SyncState::Locked);
    EXPECT_NEAR(r.time_ms, player.ms_at(39) + 5.0, 0.01);
    EXPECT_NEAR(r.speed, 1.0, 1e-9);
    EXPECT_FALSE(r.jumped);
}

TEST(MtcTracker, JoiningMidBlockWaitsForAWholeBlock) {
    Player player;
    MtcTracker tracker;
    // From piece 3 on: pieces 3-7 of one block and 0-2 of the next are 8 in
    // sequence but no one time; piece 7 of the second block locks.
    for (int64_t n = 3; n < 15; ++n) feed(tracker, player.nth(n));
    EXPECT_EQ(tracker.read(14 * player.quarter_us()).state, SyncState::Locking);
    feed(tracker, player.nth(15));
    EXPECT_EQ(tracker.read(15 * player.quarter_us()).state, SyncState::Locked);
}

TEST(MtcTracker, EachRateFromItsBits) {
    const TimecodeRate rates[] = {TimecodeRate::Fps24, TimecodeRate::Fps25,
                                  TimecodeRate::Fps2997Drop, TimecodeRate::Fps30};
    for (TimecodeRate rate : rates) {
        SCOPED_TRACE(frames_per_second(rate));
        Player player;
        player.rate = rate;
        // 00:10:00:02 (a label every rate has; drop-frame keeps it at ten minutes).
        player.first = frame_number(Timecode{0, 10, 0, 2}, rate);
        MtcTracker tracker;
        for (int64_t n = 0; n < 24; ++n) feed(tracker, player.nth(n));
        const SourceReading r = tracker.read(23 * player.quarter_us());
        EXPECT_EQ(tracker.rate(), rate);
        EXPECT_EQ(r.state, SyncState::Locked);
        EXPECT_NEAR(r.time_ms, player.ms_at(23), 0.01);
        EXPECT_NEAR(r.speed, 1.0, 1e-3);  // the player sends on whole microseconds
    }
}

TEST(MtcTracker, BackwardsIsToldApartAndNotFollowed) {
    Player player;
    player.first = 500;
    MtcTracker tracker;
    int64_t n = 0;
    for (; n < 16; ++n) feed(tracker, player.nth(n));
    ASSERT_EQ(tracker.read(15 * player.quarter_us()).state, SyncState::Locked);
    // The source turns: pieces 7, 6, ... of the block before, a quarter frame apart.
    const Timecode back = timecode_of(500, TimecodeRate::Fps25);
    int64_t at = n * player.quarter_us();
    for (int32_t piece = 7; piece >= 0; --piece, at += player.quarter_us())
        feed(tracker, quarter(at, back, TimecodeRate::Fps25, piece));
    EXPECT_EQ(tracker.direction(), -1);
    EXPECT_EQ(tracker.read(at).state, SyncState::Locking);
    // Forwards again from 600: a whole block in sequence locks again, as a jump back.
    Player again;
    again.first = 600;
    again.start_us = at;
    for (int64_t k = 0; k < 8; ++k) feed(tracker, again.nth(k));
    const SourceReading r = tracker.read(again.start_us + 7 * again.quarter_us());
    EXPECT_EQ(tracker.direction(), 1);
    EXPECT_EQ(r.state, SyncState::Locked);
    EXPECT_NEAR(r.time_ms, again.ms_at(7), 0.01);
}

TEST(MtcTracker, FullFrameLocatesAndHoldsUntilQuarterFramesLock) {
    Player player;
    MtcTracker tracker;
    for (int64_t n = 0; n < 16; ++n) feed(tracker, player.nth(n));
    ASSERT_EQ(tracker.read(15 * player.quarter_us()).state, SyncState::Locked);
    // A locate to 01:00:00:10 at 25 fps, then nothing for a while.
    const Timecode to{1, 0, 0, 10};
    const int64_t at = 16 * player.quarter_us();
    feed(tracker, full_frame(at, to, TimecodeRate::Fps25));
    SourceReading r = tracker.read(at);
    EXPECT_EQ(r.state, SyncState::Hold);
    EXPECT_TRUE(r.jumped);
    EXPECT_NEAR(r.time_ms, 3600000.0 + 400.0, 0.01);
    EXPECT_EQ(r.speed, 0.0);
    r = tracker.read(at + 5000000);
    EXPECT_EQ(r.state, SyncState::Hold);
    EXPECT_FALSE(r.jumped);
    EXPECT_NEAR(r.time_ms, 3600000.0 + 400.0, 0.01);
    // Playing from there: LOCKING on the first piece, LOCKED a block later,
    // as a jump: the show stood meanwhile and moves on to the source.
    Player from;
    from.first = frame_number(to, TimecodeRate::Fps25);
    from.start_us = at + 5000000;
    feed(tracker, from.nth(0));
    EXPECT_EQ(tracker.read(from.start_us).state, SyncState::Locking);
    for (int64_t n = 1; n < 8; ++n) feed(tracker, from.nth(n));
    r = tracker.read(from.start_us + 7 * from.quarter_us());
    EXPECT_EQ(r.state, SyncState::Locked);
    EXPECT_TRUE(r.jumped);
    EXPECT_NEAR(r.time_ms, from.ms_at(7), 0.01);
}

TEST(MtcTracker, AJumpInTheQuarterFramesIsReportedOnce) {
    Player player;
    MtcTracker tracker;
    int64_t n = 0;
    for (; n < 16; ++n) feed(tracker, player.nth(n));
    ASSERT_EQ(tracker.read(15 * player.quarter_us()).state, SyncState::Locked);
    // A block in step: no jump.
    for (; n < 24; ++n) feed(tracker, player.nth(n));
    EXPECT_FALSE(tracker.read(23 * player.quarter_us()).jumped);
    // The next block carries a time 10 s on.
    Player ahead;
    ahead.first = 250 + 6;
    ahead.start_us = n * player.quarter_us();
    for (int64_t k = 0; k < 8; ++k) feed(tracker, ahead.nth(k));
    SourceReading r = tracker.read(ahead.start_us + 7 * ahead.quarter_us());
    EXPECT_TRUE(r.jumped);
    EXPECT_EQ(r.state, SyncState::Locked);
    EXPECT_NEAR(r.time_ms, ahead.ms_at(7), 0.01);
    EXPECT_FALSE(tracker.read(ahead.start_us + 7 * ahead.quarter_us()).jumped);
}

// A block at another rate goes on from the run only when its time is where
// the run stands: a change of rate that moves the time is a jump.
TEST(MtcTracker, AChangeOfRateIsAJumpOnlyWhereTheTimeMoves) {
    struct Case {
        const char* what;
        Timecode next;  // the label of the block after 00:00:09:23 at 25 fps
        TimecodeRate rate;
        bool jumped;
    };
    const Case cases[] = {
        {"25 fps on", {0, 0, 10, 0}, TimecodeRate::Fps25, false},
        {"30 fps at the same time", {0, 0, 10, 0}, TimecodeRate::Fps30, false},
        {"24 fps at the same time", {0, 0, 10, 0}, TimecodeRate::Fps24, false},
        {"30 fps, 0.8 s on", {0, 0, 10, 24}, TimecodeRate::Fps30, true},
        {"24 fps, a second on", {0, 0, 11, 0}, TimecodeRate::Fps24, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Blocks every second frame from 00:00:08:00: the 26th is 00:00:10:00.
        Player player;
        player.first = frame_number(Timecode{0, 0, 8, 0}, TimecodeRate::Fps25);
        MtcTracker tracker;
        for (int64_t n = 0; n < 200; ++n) feed(tracker, player.nth(n));
        ASSERT_EQ(tracker.read(player.nth(199).at_us).state, SyncState::Locked);
        Player after;
        after.rate = c.rate;
        after.first = frame_number(c.next, c.rate);
        after.start_us = player.nth(200).at_us;
        for (int64_t k = 0; k < 8; ++k) feed(tracker, after.nth(k));
        const SourceReading r = tracker.read(after.nth(7).at_us);
        EXPECT_EQ(tracker.rate(), c.rate);
        EXPECT_EQ(r.state, SyncState::Locked);
        EXPECT_EQ(r.jumped, c.jumped);
        EXPECT_NEAR(r.time_ms, after.ms_at(7), 0.01);
    }
}

TEST(MtcTracker, QuietSourceFreewheelsThenHolds) {
    MtcTrackerRules rules;
    rules.freewheel_us = 500000;
    MtcTracker tracker(rules);
    Player player;
    for (int64_t n = 0; n < 40; ++n) feed(tracker, player.nth(n));
    const int64_t last_us = 39 * player.quarter_us();
    struct Step {
        int64_t after_us;
        SyncState state;
    };
    // Two frames missing (2.5 frame lengths of quiet), then the freewheel time.
    const Step steps[] = {
        {100000, SyncState::Locked},
        {100001, SyncState::Freewheel},
        {600000, SyncState::Freewheel},
        {600001, SyncState::Hold},
    };
    for (const Step& s : steps) {
        const SourceReading r = tracker.read(last_us + s.after_us);
        EXPECT_EQ(r.state, s.state) << s.after_us;
        if (s.state == SyncState::Freewheel) {
            EXPECT_NEAR(r.time_ms, player.ms_at(39) + s.after_us / 1000.0, 0.01);
        }
    }
    // HOLD stands where the freewheel ended.
    EXPECT_NEAR(tracker.read(last_us + 2000000).time_ms, player.ms_at(39) + 600.0, 0.01);
    // Quarter frames again: LOCKING, then LOCKED on the next whole block.
    Player again;
    again.first = 200;
    again.start_us = last_us + 3000000;
    feed(tracker, again.nth(0));
    EXPECT_EQ(tracker.read(again.start_us).state, SyncState::Locking);
}

TEST(MtcBytes, OnlyTimecodeIsTaken) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        uint32_t found;
    };
    const Case cases[] = {
        {"a quarter frame", {0xF1, 0x25}, 1},
        {"an OSC MIDI argument: quarter frame and padding", {0xF1, 0x25, 0x00}, 1},
        {"a full frame, any device", {0xF0, 0x7F, 0x10, 0x01, 0x01, 0x21, 2, 3, 4, 0xF7}, 1},
        {"a clock byte inside a full frame",
         {0xF0, 0x7F, 0x7F, 0x01, 0xF8, 0x01, 0x21, 2, 3, 4, 0xF7},
         1},
        {"quarter frames between notes", {0x90, 60, 100, 0xF1, 0x10, 0x80, 60, 0, 0xF1, 0x21}, 2},
        {"a quarter frame's data byte repeated: no running status", {0xF1, 0x10, 0x20}, 1},
        {"notes and controllers", {0x90, 60, 100, 0xB0, 7, 127}, 0},
        {"a cut short full frame", {0xF0, 0x7F, 0x7F, 0x01, 0x01, 0x21, 2, 3, 0xF7}, 0},
        {"a user bits message", {0xF0, 0x7F, 0x7F, 0x01, 0x02, 0, 0, 0, 0, 0xF7}, 0},
        {"another system exclusive", {0xF0, 0x43, 0x10, 0x01, 0x01, 0x21, 2, 3, 4, 0xF7}, 0},
        {"a full frame with minute 75", {0xF0, 0x7F, 0x7F, 0x01, 0x01, 0x21, 75, 3, 4, 0xF7}, 0},
        {"a quarter frame cut by a status byte", {0xF1, 0xF2, 0x10, 0x10}, 0},
        {"song position, start, stop", {0xF2, 0x10, 0x20, 0xFA, 0xFC}, 0},
        {"nothing", {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        uint32_t calls = 0;
        const uint32_t found =
            find_mtc(c.bytes.data(), c.bytes.size(), 0, &calls,
                     [](void* user, const MtcMessage&) { ++*static_cast<uint32_t*>(user); });
        EXPECT_EQ(found, c.found);
        EXPECT_EQ(calls, c.found);
    }
}

TEST(MtcBytes, AFullFrameCarriesTimeAndRate) {
    const uint8_t bytes[] = {0xF0, 0x7F, 0x7F, 0x01, 0x01, 0x40 | 13, 59, 58, 27, 0xF7};
    MtcMessage got;
    find_mtc(bytes, sizeof bytes, 77, &got,
             [](void* user, const MtcMessage& m) { *static_cast<MtcMessage*>(user) = m; });
    EXPECT_EQ(got.kind, MtcKind::FullFrame);
    EXPECT_EQ(got.at_us, 77);
    EXPECT_EQ(got.rate, TimecodeRate::Fps2997Drop);
    EXPECT_EQ(got.tc.hours, 13);
    EXPECT_EQ(got.tc.minutes, 59);
    EXPECT_EQ(got.tc.seconds, 58);
    EXPECT_EQ(got.tc.frames, 27);
}

}  // namespace
}  // namespace quild::sync
