// Link as the show's time source: a follower in the session.
#pragma once

#include "sync/link/link_session.h"
#include "sync/link_tracker.h"
#include "sync/time_source.h"

namespace quild::sync {

// Each reading samples the session, keeps its peer count for peers(), and lets the tracker turn
// the snapshot into a show-time reading with its trust state.
class LinkSource final : public TimeSource {
  public:
    LinkSource(double bpm, LinkTrackerRules rules) : grid_{bpm}, session_(bpm), tracker_(rules) {}
    const char* name() const override { return "link"; }
    SourceReading read(int64_t now_us) override {
        const LinkSnapshot snapshot = session_.read(now_us);
        peers_ = snapshot.peers;
        return tracker_.read(grid_, snapshot);
    }
    int32_t peers() const override { return peers_; }

  private:
    LinkGrid grid_;
    LinkSession session_;
    LinkTracker tracker_;
    // Peer count of the latest read(); 0 until the first reading.
    int32_t peers_ = 0;
};

}  // namespace quild::sync
