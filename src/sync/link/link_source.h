// Link as the show's time source: a follower in the session.
#pragma once

#include "sync/link/link_session.h"
#include "sync/link_tracker.h"
#include "sync/time_source.h"

namespace quild::sync {

class LinkSource final : public TimeSource {
  public:
    LinkSource(double bpm, LinkTrackerRules rules)
        : bpm_(bpm), grid_(link_grid(0, bpm)), session_(bpm), tracker_(rules) {}
    const char* name() const override { return "link"; }
    SourceReading read(int64_t now_us) override {
        const LinkSnapshot snapshot = session_.read(grid_, now_us);
        peers_ = snapshot.peers;
        return tracker_.read(grid_, snapshot);
    }
    void set_show_length(int32_t length_ms) override { grid_ = link_grid(length_ms, bpm_); }
    int32_t peers() const override { return peers_; }

  private:
    double bpm_;
    LinkGrid grid_;
    LinkSession session_;
    LinkTracker tracker_;
    int32_t peers_ = 0;
};

}  // namespace quild::sync
