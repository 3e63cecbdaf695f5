// Link without a network: the beat grid, the position rules a follower
// counts by, its tracker against a made-up session, and the leader's rules.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "sync/link_grid.h"
#include "sync/link_lead.h"
#include "sync/link_position.h"
#include "sync/link_tracker.h"

namespace quild::sync {
namespace {

TEST(LinkGrid, BarsAreFourBeats) {
    struct Case {
        double a, b, difference, bar_after_a;
    };
    const Case cases[] = {
        {4.1, 3.9, 0.2, 8},   {3.9, 4.1, -0.2, 4},    {2.0, 0.0, -2.0, 4},   {0.0, 0.0, 0.0, 0},
        {-0.1, 0.0, -0.1, 0}, {17.25, 1.0, 0.25, 20}, {-5.0, 0.0, -1.0, -4}, {8.0, 0.0, 0.0, 8},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(bar_difference(c.a, c.b), c.difference, 1e-9) << c.a << " " << c.b;
        EXPECT_DOUBLE_EQ(bar_at_or_after(c.a), c.bar_after_a) << c.a;
    }
    const LinkGrid grid{128};
    EXPECT_NEAR(ms_of_beats(grid, beats_of_ms(grid, 12345.5)), 12345.5, 1e-9);
    EXPECT_DOUBLE_EQ(ms_of_beats(LinkGrid{120}, 1), 500);
}

// A Link session as one peer reads it. The session's beats run at `tempo`
// from `beat0` at `t0_us` (a tempo change starts the line again where it
// was). The peer counts beats its own way, `own` apart from the session's:
// Link shares where the bars fall, not the count, so `own` is whole bars.
struct Session {
    int64_t t0_us = 0;
    double beat0 = 0;
    double tempo = 120;
    double own = 0;
    int32_t peers = 1;
    bool known = true;  // a peer with start/stop sync told this one the play state
    bool playing = true;
    double play_beat = 0;  // the session's beat at the play start (or stop)

    double beat_at(int64_t us) const { return beat0 + double(us - t0_us) / 60e6 * tempo; }
    void set_tempo(int64_t at_us, double bpm) {
        beat0 = beat_at(at_us);
        t0_us = at_us;
        tempo = bpm;
    }
    // A peer presses play at `at_us`: the count starts at the next bar.
    void press_play(int64_t at_us) {
        known = playing = true;
        play_beat = beat_at(at_us);
    }
    LinkSnapshot at(int64_t now_us) const {
        LinkSnapshot s;
        s.now_us = now_us;
        s.peers = peers;
        s.play_state_known = known;
        s.playing = playing;
        s.beat = beat_at(now_us) + own;
        s.play_beat = play_beat + own;
        s.tempo = tempo;
        return s;
    }
};

TEST(LinkPosition, TheShowCountsBeatsSinceTheSessionStartedPlaying) {
    const LinkGrid grid{120};  // a beat is 500 ms of show
    struct Case {
        const char* what;
        double tempo, own, play_beat, beat;
        bool known;
        double ms;
        bool from_join;
    };
    const Case cases[] = {
        {"joining mid-session, the start on a bar", 120, 0, 16, 30, true, 7000, false},
        {"a late joiner, counting its beats from elsewhere", 120, -24, 16, 30, true, 7000, false},
        {"a start between bars counts from the next bar", 120, 0, 17.3, 30, true, 5000, false},
        {"... so before that bar the start is ahead", 120, 0, 17.3, 18, true, -1000, false},
        {"a start 2 ms before a bar is its own bar", 120, 0, 15.996, 30, true, 7002, false},
        {"a start 8 ms after a bar counts from the next", 120, 0, 16.016, 30, true, 5000, false},
        {"a session at 140 BPM counts at --link-bpm", 140, 8, 16, 30, true, 7000, false},
        {"at 60 BPM a bar is 4 s: 2 ms is still on it", 60, 0, 15.998, 30, true, 7001, false},
        {"no start/stop sync: from the bar after joining", 120, 0, 0, 41.5, false, -1250, true},
        {"no start/stop sync, joining on a bar", 120, 0, 0, 44, false, 0, true},
    };
    for (const Case& c : cases) {
        LinkSnapshot s;
        s.peers = 1;
        s.play_state_known = c.known;
        s.playing = c.known;
        s.tempo = c.tempo;
        s.play_beat = c.play_beat + c.own;
        s.beat = c.beat + c.own;
        std::optional<double> join_bar;
        const LinkPosition p = link_position(grid, s, join_bar);
        EXPECT_NEAR(p.ms, c.ms, 1e-6) << c.what;
        EXPECT_EQ(p.from_join, c.from_join) << c.what;
        EXPECT_EQ(join_bar.has_value(), c.from_join) << c.what;
    }
}

TEST(LinkPosition, WithoutAPlayStateTheJoinBarStaysUntilOneIsKnown) {
    const LinkGrid grid{120};
    LinkSnapshot s;
    s.peers = 1;
    s.beat = 41.5;
    std::optional<double> join_bar;
    EXPECT_DOUBLE_EQ(link_position(grid, s, join_bar).ms, -1250);
    s.beat = 50;  // later readings count from the same bar
    EXPECT_DOUBLE_EQ(link_position(grid, s, join_bar).ms, 3000);
    s.play_state_known = s.playing = true;  // a peer pressed play at beat 47
    s.play_beat = 47;
    const LinkPosition p = link_position(grid, s, join_bar);
    EXPECT_DOUBLE_EQ(p.ms, 1000);
    EXPECT_FALSE(p.from_join);
    EXPECT_FALSE(join_bar.has_value());
}

struct Follower {
    Session session;
    LinkTracker tracker;
    LinkGrid grid{120};
    int64_t now_us = 1000000;

    // Reads every 10 ms for `ms`; returns the last reading.
    SourceReading run(int32_t ms) {
        SourceReading r;
        for (int32_t t = 0; t < ms; t += 10) {
            now_us += 10000;
            r = tracker.read(grid, session.at(now_us));
        }
        return r;
    }
    // Reads on until the state is `state`, for at most `limit_ms`; the time
    // that took, or -1.
    int32_t ms_until(SyncState state, int32_t limit_ms) {
        for (int32_t ms = 10; ms <= limit_ms; ms += 10)
            if (run(10).state == state) return ms;
        return -1;
    }
};

TEST(LinkTracker, LocksOnTheSessionAndReadsTheShowTime) {
    Follower f;
    f.session.t0_us = -1000000;  // played from 2 s before the readings start
    f.session.peers = 0;
    EXPECT_EQ(f.run(100).state, SyncState::Stopped);
    f.session.peers = 1;
    EXPECT_EQ(f.run(10).state, SyncState::Locking);
    EXPECT_EQ(f.run(30).state, SyncState::Locking);
    const SourceReading r = f.run(10);
    EXPECT_EQ(r.state, SyncState::Locked);
    EXPECT_NEAR(r.time_ms, double(f.now_us) / 1000 + 1000, 1e-6);
    EXPECT_DOUBLE_EQ(r.speed, 1.0);
    EXPECT_FALSE(r.jumped);
    EXPECT_EQ(r.note, nullptr);
}

TEST(LinkTracker, ATempoChangeIsTheSpeedAndNoJump) {
    Follower f;
    ASSERT_EQ(f.run(500).state, SyncState::Locked);
    SourceReading r = f.run(10);
    for (int32_t i = 0; i < 20; ++i) {
        // One beat per minute faster every 10 ms, as a peer's tempo key does.
        f.session.set_tempo(f.now_us + 3000, f.session.tempo + 1);
        const SourceReading next = f.run(10);
        EXPECT_EQ(next.state, SyncState::Locked);
        EXPECT_FALSE(next.jumped);
        EXPECT_NEAR(next.time_ms - r.time_ms, 10 * next.speed, 0.1);
        r = next;
    }
    EXPECT_NEAR(r.speed, 140.0 / 120.0, 1e-9);
    // The show time is the beats since the start at 120: 500 ms each.
    EXPECT_NEAR(r.time_ms, f.session.beat_at(f.now_us) * 500, 1e-6);
}

TEST(LinkTracker, WaitsForAStartAheadThenLocksNearZero) {
    Follower f;
    f.session.playing = false;
    EXPECT_EQ(f.run(200).state, SyncState::Stopped);
    // A peer presses play 0.31 beats into a bar: the count starts at the
    // next bar, 1845 ms later.
    f.session.t0_us = f.now_us;
    f.session.beat0 = 4.31;
    f.session.press_play(f.now_us);
    EXPECT_EQ(f.run(1000).state, SyncState::Locking);
    // The first reading at or after the bar, and four more on its line.
    EXPECT_EQ(f.ms_until(SyncState::Locked, 2000), 890);
    EXPECT_NEAR(f.run(10).time_ms, 55, 1e-6);
}

TEST(LinkTracker, AStoppedSessionHoldsAtOnceAndPlaysAgainFromItsNewStart) {
    Follower f;
    ASSERT_EQ(f.run(3000).state, SyncState::Locked);
    f.session.playing = false;
    f.session.play_beat = f.session.beat_at(f.now_us);
    EXPECT_EQ(f.run(10).state, SyncState::Hold);
    EXPECT_EQ(f.run(3000).state, SyncState::Hold);
    f.session.press_play(f.now_us);
    EXPECT_EQ(f.run(10).state, SyncState::Locking);  // counting in to the next bar
    ASSERT_GT(f.ms_until(SyncState::Locked, 3000), 0);
    const SourceReading r = f.run(10);
    EXPECT_EQ(r.state, SyncState::Locked);
    EXPECT_NEAR(r.time_ms,
                (f.session.beat_at(f.now_us) - bar_at_or_after(f.session.play_beat)) * 500, 1e-6);
    EXPECT_LT(r.time_ms, 100);
}

TEST(LinkTracker, WithoutStartStopSyncTheShowStartsOnTheNextBarAndSaysSo) {
    Follower f;
    f.session.known = false;
    f.session.beat0 = 1.01;  // joins 1.01 beats into a bar: the count starts 1495 ms later
    f.session.t0_us = f.now_us;
    EXPECT_EQ(f.run(10).state, SyncState::Locking);
    EXPECT_STREQ(f.run(10).note, kLinkFromJoinNote);
    EXPECT_EQ(f.ms_until(SyncState::Locked, 3000), 1520);
    SourceReading r = f.run(10);
    EXPECT_NEAR(r.time_ms, 55, 1e-6);
    EXPECT_STREQ(r.note, kLinkFromJoinNote);
    // A peer with start/stop sync plays: its start rules from now on.
    f.session.press_play(f.now_us);
    f.session.play_beat = 4;
    r = f.run(10);
    EXPECT_EQ(r.note, nullptr);
    EXPECT_NEAR(r.time_ms, 55 + 10, 1e-6);
    EXPECT_FALSE(r.jumped);
}

TEST(LinkTracker, AStrayReadingIsPassedOverAndAMoveIsAJump) {
    Follower f;
    ASSERT_EQ(f.run(500).state, SyncState::Locked);
    const double before = f.run(10).time_ms;
    // One reading a bar off (the play start moved and came back).
    f.session.play_beat -= 4;
    SourceReading r = f.run(10);
    f.session.play_beat += 4;
    EXPECT_FALSE(r.jumped);
    EXPECT_NEAR(r.time_ms, before + 10, 1e-6);
    r = f.run(10);
    EXPECT_FALSE(r.jumped);
    EXPECT_NEAR(r.time_ms, before + 20, 1e-6);
    // A peer moved the start for good: a jump, once the next reading agrees.
    f.session.play_beat -= 20;
    r = f.run(10);
    EXPECT_FALSE(r.jumped);
    EXPECT_NEAR(r.time_ms, before + 30, 1e-6);
    r = f.run(10);
    EXPECT_TRUE(r.jumped);
    EXPECT_NEAR(r.time_ms, before + 40 + 10000, 1e-6);
    EXPECT_EQ(r.state, SyncState::Locked);
    EXPECT_FALSE(f.run(10).jumped);
}

TEST(LinkTracker, LosingEveryPeerFreewheelsThenHolds) {
    struct Case {
        const char* what;
        int32_t peers;  // left after the change
        bool playing;
        SyncState at_once, after_2s;
    };
    const Case cases[] = {
        {"the last peer goes", 0, true, SyncState::Freewheel, SyncState::Hold},
        {"the leader goes, another peer plays on", 1, true, SyncState::Locked, SyncState::Locked},
        {"the session stops", 2, false, SyncState::Hold, SyncState::Hold},
    };
    for (const Case& c : cases) {
        Follower f;
        f.session.peers = 2;
        ASSERT_EQ(f.run(3000).state, SyncState::Locked) << c.what;
        f.session.set_tempo(f.now_us, 90);
        ASSERT_EQ(f.run(10).state, SyncState::Locked) << c.what;
        f.session.peers = c.peers;
        f.session.playing = c.playing;
        SourceReading r = f.run(10);
        EXPECT_EQ(r.state, c.at_once) << c.what;
        if (r.state == SyncState::Freewheel) {
            EXPECT_DOUBLE_EQ(r.speed, 0.75) << c.what;
        }
        EXPECT_EQ(f.run(980).state, c.at_once) << c.what;
        EXPECT_EQ(f.run(1000).state, c.after_2s) << c.what;
    }
}

TEST(LinkTracker, WithoutStartStopSyncPeersBackAfterAHoldStartOnTheNextBar) {
    Follower f;
    f.session.known = false;
    f.session.t0_us = 5000;  // bars fall between readings
    ASSERT_GT(f.ms_until(SyncState::Locked, 3000), 0);
    EXPECT_LT(f.run(10).time_ms, 100);
    f.session.peers = 0;
    EXPECT_EQ(f.run(2000).state, SyncState::Hold);
    f.session.peers = 1;
    EXPECT_EQ(f.run(10).state, SyncState::Locking);
    ASSERT_GT(f.ms_until(SyncState::Locked, 3000), 0);
    // Counted from the new bar, not on from the old one.
    EXPECT_LT(f.run(10).time_ms, 100);
}

TEST(LinkLead, WhatTheLeaderCommits) {
    const LinkGrid grid{120};  // a beat is 500 ms
    struct Case {
        const char* what;
        double beat, play_beat, tempo;
        bool session_playing;
        int32_t peers;
        double show_ms;
        bool announced;       // memory
        int32_t known_peers;  // memory
        bool set_tempo, force, announce;
        double error_ms;
    };
    const Case cases[] = {
        {"on the grid and the start", 6.0, 4.0, 120, true, 1, 1000.5, true, 1, false, false, false,
         -0.5},
        {"the beat 2 ms off", 6.0, 4.0, 120, true, 1, 1002, true, 1, false, true, true, -2},
        {"whole bars apart is on the grid", 14.0, 12.0, 120, true, 1, 1000, true, 1, false, false,
         false, 0},
        {"the start 2 ms off", 6.0, 3.996, 120, true, 1, 1000, true, 1, false, false, true, 2},
        {"another tempo", 6.0, 4.0, 128, true, 1, 1000, true, 1, true, true, true, 0},
        {"a peer joined", 6.0, 4.0, 120, true, 2, 1000, true, 1, false, false, true, 0},
        {"a peer left", 6.0, 4.0, 120, true, 1, 1000, true, 2, false, false, false, 0},
        {"the session stands", 6.0, 6.0, 120, false, 1, 1000, true, 1, false, false, true, 0},
        {"never announced", 6.0, 0.0, 120, false, 0, 1000, false, 0, false, false, true, 0},
        {"a jump of the show", 6.0, 4.0, 120, true, 1, 41000, true, 1, false, false, true, -40000},
    };
    for (const Case& c : cases) {
        LinkSnapshot s;
        s.now_us = 1000000;
        s.beat = c.beat;
        s.play_beat = c.play_beat;
        s.tempo = c.tempo;
        s.playing = c.session_playing;
        s.play_state_known = true;
        s.peers = c.peers;
        LinkLeadMemory memory{c.announced, c.known_peers};
        const LinkLeadStep step = lead_step({}, grid, s, c.show_ms, true, memory);
        EXPECT_EQ(step.set_tempo, c.set_tempo) << c.what;
        EXPECT_EQ(step.force_beat, c.force) << c.what;
        EXPECT_EQ(step.announce, c.announce) << c.what;
        if (!c.set_tempo) {
            EXPECT_NEAR(step.error_ms, c.error_ms, 1e-6) << c.what;
        }
        EXPECT_TRUE(memory.announced) << c.what;
        EXPECT_EQ(memory.peers, c.peers) << c.what;
    }
}

}  // namespace
}  // namespace quild::sync
