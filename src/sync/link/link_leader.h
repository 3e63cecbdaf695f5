// Link led by this show: the show position defines the session's phase.
#pragma once

#include "sync/link/link_session.h"
#include "sync/link_lead.h"
#include "sync/show_lead.h"

namespace quild::sync {

class LinkLeader final : public ShowLead {
  public:
    explicit LinkLeader(double bpm) : bpm_(bpm), grid_(link_grid(0, bpm)), session_(bpm) {}
    // A show that played tells the session it stopped.
    ~LinkLeader() override {
        if (memory_.announced_us >= 0) session_.announce_stop();
    }
    void set_show_length(int32_t length_ms) override { grid_ = link_grid(length_ms, bpm_); }
    SyncStatus lead(int64_t now_us, double show_ms, bool playing) override {
        const LinkSnapshot snapshot = session_.read(grid_, now_us);
        const LinkLeadStep step = lead_step({}, grid_, snapshot, show_ms, playing, memory_);
        session_.commit(grid_, step, now_us, show_ms, playing);
        SyncStatus status;
        status.source = "link";
        status.state = playing ? SyncState::Locked : SyncState::Stopped;
        status.offset_ms = step.error_ms;
        status.peers = snapshot.peers;
        return status;
    }

  private:
    double bpm_;
    LinkGrid grid_;
    LinkSession session_;
    LinkLeadMemory memory_;
};

}  // namespace quild::sync
