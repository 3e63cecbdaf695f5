// The effect protocol: call record, input record, effect table rows.
//
// An effect is one entry point taking (message, call record). Messages:
//   0 load    - load images and build tables (once, at start-up)
//   1 reset   - set every field of the live state block to its initial value
//   2 advance - advance by rec.ticks 20 ms ticks
//   3 input   - react to *rec.input
//   4 render  - draw one complete frame into rec.engine->render_target
// On every call the effect writes the size and address of its live state block
// into the record. The deck model copies each deck's saved block over the live
// block before a call and back afterwards, so one effect can run on both decks.
// An effect that also keeps state outside its live block, shared by both decks
// (a counter that is never reset, an image it changes while drawing), reports a
// function that visits that state too, so that a snapshot of the show holds it.
#pragma once

#include <cstdint>

namespace quild {

struct Engine;
class StateArchive;

using SharedStateVisit = void (*)(StateArchive& archive);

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

struct CallRecord {
    uint8_t ticks = 0;              // message 2
    InputRecord* input = nullptr;   // messages 3 and 4
    uint8_t control = 0;            // message 4: this deck receives key and mouse input
    uint8_t deck = 0;               // set by the deck call
    int32_t state_size = 0;         // written by the effect on every call
    void* state = nullptr;          // written by the effect on every call
    SharedStateVisit shared_state = nullptr;  // written by effects with state outside the block
    Engine* engine = nullptr;       // shared resources: render target, generator, scratch frames, pack
};

using EffectEntry = void (*)(uint8_t message, CallRecord& rec);

struct EffectRow {
    EffectEntry entry = nullptr;  // null ends a table
    const char* name = "";
    uint8_t enabled = 0;
    void* state = nullptr;        // filled from the effect's report at load
    int32_t state_size = 0;
    SharedStateVisit shared_state = nullptr;  // filled from the effect's report at load
};

}  // namespace quild
