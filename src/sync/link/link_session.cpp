#include "sync/link/link_session.h"

#include <ableton/Link.hpp>
#include <chrono>
#include <cmath>
#include <thread>

#include "sync/time_source.h"

namespace quild::sync {

struct LinkSession::Parts {
    explicit Parts(double bpm) : link(bpm) {}
    ableton::Link link;
    // The play start Link reports before any peer has told it one: while it
    // is still there, the session's play state is unknown.
    std::chrono::microseconds unknown_play_time{0};

    // Link's clock minus CLOCK_MONOTONIC, now: the two clocks may run at
    // slightly different rates, so the difference is taken at every call.
    // The local clock is read between two readings of Link's; a thread
    // interrupted in between tries again, and the closest pair counts.
    int64_t link_minus_local_us() const {
        int64_t best_gap = INT64_MAX;
        int64_t shift = 0;
        for (int32_t attempt = 0; attempt < 4 && best_gap > 20; ++attempt) {
            const int64_t before = int64_t(link.clock().micros().count());
            const int64_t local = monotonic_us();
            const int64_t after = int64_t(link.clock().micros().count());
            if (after - before < best_gap) {
                best_gap = after - before;
                shift = before + (after - before) / 2 - local;
            }
        }
        return shift;
    }
};

LinkSession::LinkSession(double bpm) : parts_(std::make_unique<Parts>(bpm)) {
    parts_->unknown_play_time = parts_->link.captureAppSessionState().timeForIsPlaying();
    parts_->link.enableStartStopSync(true);
    parts_->link.enable(true);
}

LinkSession::~LinkSession() = default;

LinkSnapshot LinkSession::read(int64_t now_us) const {
    const ableton::Link::SessionState state = parts_->link.captureAudioSessionState();
    const std::chrono::microseconds at(now_us + parts_->link_minus_local_us());
    const std::chrono::microseconds play_time = state.timeForIsPlaying();
    LinkSnapshot snapshot;
    snapshot.now_us = now_us;
    snapshot.peers = int32_t(parts_->link.numPeers());
    snapshot.playing = state.isPlaying();
    snapshot.play_state_known = snapshot.playing || play_time != parts_->unknown_play_time;
    snapshot.beat = state.beatAtTime(at, kLinkQuantum);
    snapshot.play_beat = state.beatAtTime(play_time, kLinkQuantum);
    snapshot.tempo = state.tempo();
    return snapshot;
}

void LinkSession::commit(const LinkGrid& grid, const LinkLeadStep& step, int64_t now_us,
                         double show_ms, bool playing) {
    if (!step.set_tempo && !step.force_beat && !step.announce) return;
    ableton::Link::SessionState state = parts_->link.captureAudioSessionState();
    const std::chrono::microseconds at(now_us + parts_->link_minus_local_us());
    if (step.set_tempo) state.setTempo(grid.bpm, at);
    if (step.force_beat) state.forceBeatAtTime(beats_of_ms(grid, show_ms), at, kLinkQuantum);
    if (step.announce) {
        // Playing, the session started "now minus the show position" at the show's tempo.
        const std::chrono::microseconds start(std::llround(show_ms * 1000.0));
        std::chrono::microseconds time = playing ? at - start : at;
        // Link sends a play state only when it differs from the one it has.
        if (state.isPlaying() == playing && state.timeForIsPlaying() == time)
            time -= std::chrono::microseconds(1);
        state.setIsPlaying(playing, time);
    }
    parts_->link.commitAudioSessionState(state);
}

void LinkSession::announce_stop() {
    ableton::Link::SessionState state = parts_->link.captureAppSessionState();
    state.setIsPlaying(false, parts_->link.clock().micros());
    parts_->link.commitAppSessionState(state);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

}  // namespace quild::sync
