// The performer's overlay: what the show is doing, drawn over the presented
// picture only.
//
// It is drawn into the display's back buffer after the frame buffer has been
// presented into it, so the frame buffer, dumped frames and rendered video
// never hold it. Top panel: show time and length, the target deck, both
// decks' effects (a clip with its late frames), the transition, the fader as a bar, the OSC port
// with its count of ignored packets, the followed time source with its state and offset, and the
// last events of the score. Bottom panel: the key map. Both panels darken the picture behind them
// to a quarter.
#pragma once

#include <cstdint>

#include "events/sequence.h"
#include "live/live_state.h"
#include "live/live_view.h"

namespace quild {

// What the overlay shows of the running show, filled by the show before each
// drawing (show/overlay_view.h).
struct OverlayView {
    const LiveState* live = nullptr;
    LiveShowView keys;                 // the effects of the number keys, the fader
    int32_t show_time = 0;             // ms
    int32_t end_time = -1;             // the "end" entry's time, or -1
    int32_t start_offset = 0;          // the "start" entry's time: events before it are not listed
    const char* deck_effects[2] = {};  // null for an empty deck
    // Frames of a deck's clip that came too late in a live run (0 for any
    // other effect): shown beside its name.
    uint64_t deck_late[2] = {};
    const char* transition = "";
    const Sequence* sequence = nullptr;
    // The time source the show follows: its name (null: none), its state's
    // name, whether it is locked, how far the show is behind it, and the
    // other machines in its session (-1: a source without a session), and
    // its note on how it counts (null: none).
    const char* sync_source = nullptr;
    const char* sync_state = "";
    bool sync_locked = false;
    int32_t sync_offset_ms = 0;
    int32_t sync_peers = -1;
    const char* sync_note = nullptr;
};

// Where the overlay draws: a back buffer of 640 x 480 pixels in display mode
// 0 (32 bits), 1 (24 bits) or 2 (16 bits, 5-6-5), `pitch` bytes per row.
struct OverlaySurface {
    uint8_t* pixels = nullptr;
    int32_t pitch = 0;
    int32_t mode = 0;
};

inline constexpr int32_t kOverlayEvents = 6;  // score events listed

void draw_live_overlay(const OverlayView& view, const OverlaySurface& surface);

}  // namespace quild
