// Link led by this show: the show position defines the session's play start
// and beat (link_lead.h).
#pragma once

#include "sync/link/link_session.h"
#include "sync/link_lead.h"
#include "sync/show_lead.h"

namespace quild::sync {

class LinkLeader final : public ShowLead {
  public:
    explicit LinkLeader(double bpm) : grid_{bpm}, session_(bpm) {}
    // A show that played tells the session it stopped.
    ~LinkLeader() override {
        if (memory_.announced) session_.announce_stop();
    }
    // The session's bars do not depend on where the show ends.
    void set_show_length(int32_t) override {}
    SyncStatus lead(int64_t now_us, double show_ms, bool playing) override {
        const LinkSnapshot snapshot = session_.read(now_us);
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
    LinkGrid grid_;
    LinkSession session_;
    LinkLeadMemory memory_;
};

}  // namespace quild::sync
