#include "sync/link/link_session.h"

#include <ableton/Link.hpp>
#include <chrono>
#include <thread>

#include "sync/time_source.h"

namespace quild::sync {

struct LinkSession::Parts {
    explicit Parts(double bpm) : link(bpm) {}
    ableton::Link link;

    // Link's clock minus CLOCK_MONOTONIC, now: the two clocks may run at
    // slightly different rates, so the difference is taken at every call.
    int64_t link_minus_local_us() const {
        const int64_t local = monotonic_us();
        return int64_t(link.clock().micros().count()) - local;
    }
};

LinkSession::LinkSession(double bpm) : parts_(std::make_unique<Parts>(bpm)) {
    parts_->link.enableStartStopSync(true);
    parts_->link.enable(true);
}

LinkSession::~LinkSession() = default;

LinkSnapshot LinkSession::read(const LinkGrid& grid, int64_t now_us) const {
    const ableton::Link::SessionState state = parts_->link.captureAudioSessionState();
    const int64_t shift = parts_->link_minus_local_us();
    const std::chrono::microseconds at(now_us + shift);
    LinkSnapshot snapshot;
    snapshot.now_us = now_us;
    snapshot.peers = int32_t(parts_->link.numPeers());
    snapshot.playing = state.isPlaying();
    snapshot.play_stamp_us = int64_t(state.timeForIsPlaying().count()) - shift;
    snapshot.phase = state.phaseAtTime(at, grid.quantum);
    snapshot.tempo = state.tempo();
    return snapshot;
}

void LinkSession::commit(const LinkGrid& grid, const LinkLeadStep& step, int64_t now_us,
                         double show_ms, bool playing) {
    if (!step.set_tempo && !step.force_beat && !step.announce) return;
    ableton::Link::SessionState state = parts_->link.captureAudioSessionState();
    const std::chrono::microseconds at(now_us + parts_->link_minus_local_us());
    if (step.set_tempo) state.setTempo(grid.bpm, at);
    if (step.force_beat) state.forceBeatAtTime(beats_of_ms(grid, show_ms), at, grid.quantum);
    if (step.announce) state.setIsPlaying(playing, at);
    parts_->link.commitAudioSessionState(state);
}

void LinkSession::announce_stop() {
    ableton::Link::SessionState state = parts_->link.captureAppSessionState();
    state.setIsPlaying(false, parts_->link.clock().micros());
    parts_->link.commitAppSessionState(state);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

}  // namespace quild::sync
