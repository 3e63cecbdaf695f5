// The effect contract: what an effect gets when it loads and on every call,
// the input record, and the rows of the effect table.
//
// An effect is driven by five messages:
//   0 load    - take its pictures from the show's image cache, build tables
//   1 reset   - set every field of the deck's state block to its initial value
//   2 advance - advance the block by `ticks` 20 ms ticks
//   3 input   - react to *input
//   4 render  - draw one complete frame into `target`
// Message 0 gets a LoadContext, the others a FrameContext. Each deck owns a
// block of the effect's state and the call points at the calling deck's own,
// so one effect runs on both decks with independent state. What an effect
// keeps for the whole show (pictures, tables, counters common to both decks)
// lives in its per-show data, made once per show by the table row's entry.
//
// Effects are written as a struct of hooks and turned into an EffectEntry by
// effect_entry<E>() (effect_api/effect_adapter.h), which holds the one dispatch of
// the five messages. frei0r plugins are entries on the same contract: sources
// on a deck like any effect, filters in a deck's chain and two-input mixers
// as a transition, the last two drawing from the pictures in
// FrameContext::sources (effects/frei0r/).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "core/rng.h"

namespace quild {

class ClipShelf;
struct Frei0rCatalog;
struct ImageCache;
struct LoadStatus;
struct Pack;
class StateArchive;

enum : uint8_t {
    kMsgLoad = 0,
    kMsgReset = 1,
    kMsgAdvance = 2,
    kMsgInput = 3,
    kMsgRender = 4,
};

enum : uint8_t {
    kInputKeyUp = 1,
    kInputKeyDown = 2,
    kInputMouse = 3,
    kInputMidi = 4,
};

struct InputRecord {
    uint8_t kind = 0;
    char key = 0;
    uint8_t key_flag = 0;
    uint8_t ctrl_down = 0;
    uint8_t lctrl_down = 0;
    uint8_t rctrl_down = 0;
    int32_t mouse_x = 0;
    int32_t mouse_y = 0;
    uint8_t mouse_button_a = 0;
    uint8_t mouse_button_b = 0;
    uint8_t midi_controller = 0;
    uint8_t midi_value = 0;
    uint8_t controller_slots[16] = {};
};

// What an effect gets at load: where its pictures come from and where a
// failure is reported.
struct LoadContext {
    const Pack& pack;
    LoadStatus& status;
    ImageCache& images;                      // the show's pictures, shared by every effect
    const char* effect = "";                 // the loading row's name, for messages
    const Frei0rCatalog* plugins = nullptr;  // the frei0r plugins installed, or none
    ClipShelf* clips = nullptr;              // the run's video clips, or none
};

// What an effect gets on every other call.
struct FrameContext {
    uint32_t* target = nullptr;       // render: 640 x 480, 640 pixels a row
    Rng& rng;                         // the show's generator; draws keep their order
    int32_t show_time = 0;            // ms of show time of this frame
    std::span<uint32_t> scratch;      // a spare frame the call may use as it likes
    std::span<uint8_t> grey_scratch;  // 640 x 480 bytes, likewise
    const InputRecord* input = nullptr;
    uint8_t ticks = 0;      // advance: ticks of 20 ms
    uint8_t control = 0;    // render: this deck receives key and mouse input
    uint8_t deck = 0;       // 0 down, 1 up
    void* state = nullptr;  // the calling deck's state block
    // render: the pictures an entry that takes pictures in draws from, 640 x
    // 480 each and never the target: a filter's input in sources[0] (what
    // the deck drew, or the filter before), a mixer's two decks in
    // sources[0] (down) and sources[1] (up). Null for an effect on a deck.
    const uint32_t* sources[2] = {nullptr, nullptr};
    // When a frame shown live should be done (CLOCK_MONOTONIC microseconds):
    // what waits on another thread (a clip's decoder) waits no longer. 0:
    // take the time it needs (headless, a render, the frames a seek replays).
    int64_t deadline_us = 0;
    // A call made for a score entry (a "param", the "effect" that resets a
    // block): the entry's own show time, which may lie before the frame's
    // when frames are far apart (a render at 25 fps). -1: the frame's.
    int32_t event_time = -1;
};

// An effect's entry points, made by effect_entry<E>().
struct EffectEntry {
    int32_t state_size = 0;       // bytes of a deck's state block
    void* (*create)() = nullptr;  // a new per-show data object
    void (*destroy)(void* shared) = nullptr;
    void (*load)(void* shared, const LoadContext& load) = nullptr;
    // Messages 1-4 (others do nothing); frame.state must hold state_size bytes.
    void (*call)(uint8_t message, void* shared, FrameContext& frame) = nullptr;
    // Visits what of the per-show data changes while the show runs, or null.
    void (*visit)(void* shared, StateArchive& archive) = nullptr;
    // A row whose name ends in '.' stands for every name with that prefix
    // ("frei0r." for the plugins): after message 1 on a fresh block, bind
    // names the one meant; false refuses it and the deck stays as it was.
    // A block that names it already keeps the rest of what it holds, so the
    // mixer also asks a bound block whether its name can still be drawn.
    bool (*bind)(void* shared, void* block, const char* name, size_t length) = nullptr;
    // "param,DECK,INDEX,VALUE" on a deck running this entry: sets parameter
    // `index` of the block (frame.state) from the text `value` at
    // frame.show_time. Null when done, otherwise why not. Null hook: the
    // entry has no parameters a show sets this way.
    const char* (*param)(void* shared, FrameContext& frame, int32_t index, const char* value,
                         size_t length) = nullptr;
};

struct EffectRow {
    const EffectEntry* entry = nullptr;  // null ends a table
    const char* name = "";
    uint8_t enabled = 0;
};

}  // namespace quild
