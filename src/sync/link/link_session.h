// One quild in a Link session: the Link object (with its own network
// threads) read into plain snapshots, and written from a leader's steps.
// Link's timeline runs on its own clock; the session converts to and from
// CLOCK_MONOTONIC at each call, so callers speak only local microseconds.
// Reads and commits use Link's real-time safe calls: no locks, no allocation
// on the frame path.
#pragma once

#include <cstdint>
#include <memory>

#include "sync/link_grid.h"
#include "sync/link_lead.h"
#include "sync/link_snapshot.h"

namespace quild::sync {

class LinkSession {
  public:
    // Joins the session on the local network, with start/stop sync on.
    explicit LinkSession(double bpm);
    ~LinkSession();
    LinkSession(const LinkSession&) = delete;
    LinkSession& operator=(const LinkSession&) = delete;

    LinkSnapshot read(int64_t now_us) const;
    // Commits what `step` asks for, with the show at `show_ms` at `now_us`.
    void commit(const LinkGrid& grid, const LinkLeadStep& step, int64_t now_us, double show_ms,
                bool playing);
    // Tells the session the show stopped, and gives the message time to go out
    // before the session is left.
    void announce_stop();

  private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

}  // namespace quild::sync
