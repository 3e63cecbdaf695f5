// The performer's key map: which key does what in a live show.
//
//   A-Z               the key, pressed and released, on the target deck
//                     (with Ctrl held: "lctrl X" / "rctrl X")
//   Tab               target deck: down -> up -> downup -> down
//   1..9, 0           put effect 1..10 of the effect table on the target deck
//   Shift+1..Shift+0  effects 11..20
//   F2..F11           transitions, in table order (cross .. 1stripe)
//   Space             swap_effects      ,   copy_effect_down   .   copy_effect_up
//   ;                 init_down_effect  '   init_up_effect     /   init_downup_effect
//   wheel             fader (controller 101) +-1 a notch; PageUp / PageDown +-16
//   F1                the overlay
//   F12               MIDI learn (with a controller map)
// The arrow keys, [ and ] and every key with Alt held are left free.
#pragma once

#include <cstdint>

#include "events/mixer_actions.h"

namespace quild {

enum class LiveAction : uint8_t {
    None,
    Letter,       // value: 'A'..'Z'
    CycleTarget,  // Tab
    Fader,        // value: signed step of controller 101
    Effect,       // value: 0-based number among the enabled effect-table rows
    Transition,   // value: row of the transition table
    Mixer,        // value: a MixerAction
    Overlay,      // F1
    Learn,        // F12
};

struct KeyBinding {
    LiveAction action = LiveAction::None;
    int32_t value = 0;
};

// One key per row of the mixer-action table, in its order.
struct MixerKey {
    MixerAction action;
    uint32_t code;      // platform key code
    const char* label;  // the key as the overlay names it
};
extern const MixerKey kMixerKeys[kMixerActionCount];

inline constexpr int32_t kEffectKeys = 20;  // 1..9, 0, then the same with Shift
inline constexpr int32_t kFaderWheelStep = 1;
inline constexpr int32_t kFaderPageStep = 16;

// What a key (platform key code and modifier bits) does.
KeyBinding bind_key(uint32_t code, uint32_t modifiers);

}  // namespace quild
