// Link without a network: the show-time grid, a follower's tracker against a
// made-up session, and the leader's rules.
#include <gtest/gtest.h>

#include <cmath>

#include "sync/link_grid.h"
#include "sync/link_lead.h"
#include "sync/link_tracker.h"

namespace quild::sync {
namespace {

TEST(LinkGrid, QuantumIsTheShowInWholeBars) {
    struct Case {
        double length_ms, bpm, quantum;
    };
    const Case cases[] = {
        {60000, 120, 120},         // 120 beats: whole bars already
        {61000, 120, 124},         // 122 beats: up to the next bar
        {1000, 120, 4},            // under a bar
        {30000.0000001, 128, 64},  // a rounding error over 64 beats is 64 beats
        {0, 120, 7200},            // no known end: an hour
    };
    for (const Case& c : cases) {
        const LinkGrid grid = link_grid(c.length_ms, c.bpm);
        EXPECT_DOUBLE_EQ(grid.quantum, c.quantum) << c.length_ms << " ms at " << c.bpm;
        EXPECT_NEAR(ms_of_beats(grid, beats_of_ms(grid, 12345.5)), 12345.5, 1e-9);
    }
}

TEST(LinkGrid, DifferenceTakesTheShortWayRoundTheCycle) {
    const LinkGrid grid{120, 8};  // a 4000 ms cycle
    struct Case {
        double a, b, difference;
    };
    const Case cases[] = {{100, 3900, 200}, {3900, 100, -200}, {2000, 0, -2000},
                          {0, 0, 0},        {-100, 0, -100},   {8100, 50, 50}};
    for (const Case& c : cases)
        EXPECT_NEAR(cycle_difference_ms(grid, c.a, c.b), c.difference, 1e-9) << c.a << " " << c.b;
}

// A session led by a quild whose show stood at `show0_ms` at `t0_us` and runs
// at `tempo`; it re-announces its play state every second while `beating`.
struct Session {
    LinkGrid grid{120, 40};  // a 20 s show
    double show0_ms = 3000;
    int64_t t0_us = 1000000;
    double tempo = 120;
    int32_t peers = 1;
    bool playing = true;
    bool beating = true;
    int64_t stamp_us = 1000000;

    LinkSnapshot at(int64_t now_us) {
        if (beating) stamp_us = t0_us + (now_us - t0_us) / 1000000 * 1000000;
        const double show = show0_ms + double(now_us - t0_us) / 1000.0 * tempo / grid.bpm;
        LinkSnapshot s;
        s.now_us = now_us;
        s.peers = peers;
        s.playing = playing;
        // Converted from Link's clock at each reading: it wobbles a little.
        s.play_stamp_us = stamp_us + now_us % 7;
        s.phase = std::fmod(beats_of_ms(grid, show), grid.quantum);
        s.tempo = tempo;
        return s;
    }
};

struct Follower {
    Session session;
    LinkTracker tracker;
    int64_t now_us = 1000000;

    // Reads every 10 ms for `ms`; returns the last reading.
    SourceReading run(int32_t ms) {
        SourceReading r;
        for (int32_t t = 0; t < ms; t += 10) {
            now_us += 10000;
            r = tracker.read(session.grid, session.at(now_us));
        }
        return r;
    }
};

TEST(LinkTracker, LocksOnTheLeadersLineAndReadsTheShowTime) {
    Follower f;
    f.session.peers = 0;
    EXPECT_EQ(f.run(100).state, SyncState::Stopped);
    f.session.peers = 1;
    EXPECT_EQ(f.run(10).state, SyncState::Locking);
    EXPECT_EQ(f.run(30).state, SyncState::Locking);
    const SourceReading r = f.run(10);
    EXPECT_EQ(r.state, SyncState::Locked);
    EXPECT_NEAR(r.time_ms, 3000 + (f.now_us - 1000000) / 1000.0, 1e-6);
    EXPECT_DOUBLE_EQ(r.speed, 1.0);
    EXPECT_FALSE(r.jumped);
}

TEST(LinkTracker, TheSessionsTempoIsTheSpeed) {
    Follower f;
    f.session.tempo = 60;  // the session slowed to half the show's tempo
    const SourceReading r = f.run(200);
    EXPECT_EQ(r.state, SyncState::Locked);
    EXPECT_DOUBLE_EQ(r.speed, 0.5);
}

TEST(LinkTracker, AMoveOfTheLeaderAndTheCycleEndAreJumps) {
    Follower f;
    ASSERT_EQ(f.run(200).state, SyncState::Locked);
    f.session.show0_ms += 5000;  // the leader moved its show
    SourceReading r = f.run(10);
    EXPECT_TRUE(r.jumped);
    EXPECT_EQ(r.state, SyncState::Locked);
    EXPECT_FALSE(f.run(10).jumped);
    // The show stands at 8220 ms of a 20 s cycle: it starts again 11780 ms later.
    int32_t ms = 10;
    while (ms < 15000 && !(r = f.run(10)).jumped) ms += 10;
    EXPECT_EQ(ms, 11780);
    EXPECT_LT(r.time_ms, 10);
}

TEST(LinkTracker, QuietLeaderFreewheelsThenHolds) {
    struct Case {
        const char* what;
        bool beating;  // the heartbeat goes on
        int32_t peers;
        int32_t freewheel_after_ms;  // -1: never within 5 s
    };
    const Case cases[] = {
        {"heartbeat stops, another follower stays", false, 1, 2000},
        {"every peer gone", true, 0, 0},
        {"a leader that never had a heartbeat", false, 1, -1},
    };
    for (const Case& c : cases) {
        Follower f;
        if (c.freewheel_after_ms < 0) f.session.beating = false;
        ASSERT_EQ(f.run(3000).state, SyncState::Locked) << c.what;
        f.session.beating = c.beating;
        f.session.peers = c.peers;
        int32_t ms = 0;
        SourceReading r;
        while (ms < 5000 && (r = f.run(10)).state == SyncState::Locked) ms += 10;
        if (c.freewheel_after_ms < 0) {
            EXPECT_EQ(r.state, SyncState::Locked) << c.what;
            continue;
        }
        EXPECT_EQ(r.state, SyncState::Freewheel) << c.what;
        EXPECT_NEAR(ms, c.freewheel_after_ms, 1000) << c.what;
        EXPECT_DOUBLE_EQ(r.speed, 1.0) << c.what;
        EXPECT_EQ(f.run(900).state, SyncState::Freewheel) << c.what;
        EXPECT_EQ(f.run(200).state, SyncState::Hold) << c.what;
    }
}

TEST(LinkTracker, LeaderStoppingHoldsUntilItPlaysAgain) {
    Follower f;
    ASSERT_EQ(f.run(200).state, SyncState::Locked);
    f.session.playing = false;
    EXPECT_EQ(f.run(10).state, SyncState::Hold);
    EXPECT_EQ(f.run(3000).state, SyncState::Hold);
    f.session.playing = true;
    f.session.show0_ms = 0;
    f.session.t0_us = f.now_us;
    EXPECT_EQ(f.run(20).state, SyncState::Hold);  // not trusted yet: the show stands
    EXPECT_EQ(f.run(100).state, SyncState::Locked);
}

TEST(LinkLead, WhatTheLeaderCommits) {
    const LinkGrid grid{120, 8};  // a 4000 ms cycle; a beat is 500 ms
    struct Case {
        const char* what;
        double phase, tempo;
        bool session_playing;
        int32_t peers;
        double show_ms;
        int64_t announced_us;  // memory; -1: never
        int32_t known_peers;   // memory
        bool set_tempo, force, announce;
    };
    const Case cases[] = {
        {"in phase, announced lately", 2.0, 120, true, 1, 1000.5, 500000, 1, false, false, false},
        {"2 ms off", 2.0, 120, true, 1, 1002, 500000, 1, false, true, false},
        {"in phase across the cycle's end", 7.999, 120, true, 1, 0, 500000, 1, false, false, false},
        {"another tempo", 2.0, 128, true, 1, 1000, 500000, 1, true, true, false},
        {"a second since the last", 2.0, 120, true, 1, 1000, 0, 1, false, false, true},
        {"a peer joined", 2.0, 120, true, 2, 1000, 500000, 1, false, false, true},
        {"the session stands", 2.0, 120, false, 1, 1000, 500000, 1, false, false, true},
        {"never announced", 2.0, 120, true, 0, 1000, -1, 0, false, false, true},
    };
    for (const Case& c : cases) {
        LinkSnapshot s;
        s.now_us = 1000000;
        s.phase = c.phase;
        s.tempo = c.tempo;
        s.playing = c.session_playing;
        s.peers = c.peers;
        LinkLeadMemory memory{c.announced_us, c.known_peers};
        const LinkLeadStep step = lead_step({}, grid, s, c.show_ms, true, memory);
        EXPECT_EQ(step.set_tempo, c.set_tempo) << c.what;
        EXPECT_EQ(step.force_beat, c.force) << c.what;
        EXPECT_EQ(step.announce, c.announce) << c.what;
        EXPECT_EQ(memory.announced_us, c.announce ? s.now_us : c.announced_us) << c.what;
    }
}

}  // namespace
}  // namespace quild::sync
