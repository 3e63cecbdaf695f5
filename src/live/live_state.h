// What a live show keeps between window messages and frames: the performer's
// target deck, the letters held down, the mouse and fader positions not yet
// sent, the overlay switch and the queue of events waiting for the next frame.
//
// Live sources only make events of the score's vocabulary; the frame records
// and applies them like any other event, so nothing here touches a deck or
// the mixer.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "live/learn.h"
#include "live/live_queue.h"

namespace quild {

class RecordWriter;

inline constexpr int32_t kLetterCount = 26;

struct HeldLetter {
    bool down = false;
    char argument[32] = {};  // the key_down's argument, repeated by the key_up
};

// A feature that sends the picture on (--stream, --pipewire), as the overlay
// shows it: its name, the pictures it sent and those it had to leave out, and
// a word on its state ("" when all is well). Set by its own thread or the
// engine's, read by the overlay.
struct SenderNote {
    const char* name = nullptr;  // null: a free note
    std::atomic<uint64_t> sent{0};
    std::atomic<uint64_t> dropped{0};
    std::atomic<const char*> state{""};
};

inline constexpr int32_t kSenderNotes = 2;

struct LiveState {
    // ---- set before the show starts
    bool keys = false;                 // window keys and mouse become events (--live)
    bool overlay_allowed = false;      // frames are shown to a person, never to a file
    std::string osc_address;           // "ADDR:PORT" while OSC is heard; empty otherwise
    RecordWriter* recorder = nullptr;  // keeps the --record file current; not owned
    std::string map_file;              // --map: where F12 learning writes; empty: no learning
    // A mode that adjusts the outputs (--outputs): its key, for the key map;
    // null: none.
    const char* mapping_key = nullptr;

    // ---- engine thread
    bool overlay_visible = false;
    int32_t target = 0;  // deck the keys play: 0 down, 1 up, 2 downup
    HeldLetter letters[kLetterCount];
    bool fader_moved = false;  // a fader step waits in the queue; `fader` is its value
    int32_t fader = 0;         // controller 101, 0..127
    bool mouse_moved = false;  // a position waits for the next frame
    int32_t mouse_x = -1;      // the pointer over the picture; -1 before it came
    int32_t mouse_y = -1;
    uint32_t buttons = 0;  // kButtonLeft / kButtonRight as last sent
    LearnState learn;      // F12: MIDI learn
    // The mapping mode's line while it is on (what is picked, its keys);
    // empty: off.
    char mapping[112] = {};

    // ---- any thread
    LiveQueue queue;
    std::atomic<uint32_t> osc_ignored{0};  // OSC packets that were not events
    // Claimed before the show starts (claim_sender_note), then any thread.
    SenderNote senders[kSenderNotes];
};

// A free sender note named `name` (a string that outlives the run), or null
// when all are taken.
inline SenderNote* claim_sender_note(LiveState& live, const char* name) {
    for (SenderNote& note : live.senders) {
        if (note.name != nullptr) continue;
        note.name = name;
        return &note;
    }
    return nullptr;
}

}  // namespace quild
