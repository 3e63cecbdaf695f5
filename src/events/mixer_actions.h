// The mixer actions a "mixer" event names: one row per action, in the order
// the performer's keys list them. The interpreter runs one handler per row
// (show/dispatch.cpp, indexed by MixerAction), the key map binds one key per
// row, and the score checker and the fuzz dictionary take their names here.
#pragma once

#include <cstdint>
#include <string_view>

namespace quild {

enum class MixerAction : uint8_t {
    SwapEffects,       // the two decks trade places
    CopyEffectDown,    // the up deck's effect onto the down deck
    CopyEffectUp,      // the down deck's effect onto the up deck
    InitDownEffect,    // the down deck's effect starts anew
    InitUpEffect,      // the up deck's effect starts anew
    InitDownupEffect,  // both start anew
};
inline constexpr int32_t kMixerActionCount = 6;

struct MixerActionRow {
    MixerAction id;
    const char* name;
};

inline constexpr MixerActionRow kMixerActionTable[kMixerActionCount] = {
    {MixerAction::SwapEffects, "swap_effects"},
    {MixerAction::CopyEffectDown, "copy_effect_down"},
    {MixerAction::CopyEffectUp, "copy_effect_up"},
    {MixerAction::InitDownEffect, "init_down_effect"},
    {MixerAction::InitUpEffect, "init_up_effect"},
    {MixerAction::InitDownupEffect, "init_downup_effect"},
};

constexpr bool mixer_rows_in_id_order() {
    for (int32_t i = 0; i < kMixerActionCount; ++i)
        if (kMixerActionTable[i].id != MixerAction(i)) return false;
    return true;
}
static_assert(mixer_rows_in_id_order(), "the mixer-action table is indexed by MixerAction");

// The row called `name`, or null.
inline const MixerActionRow* find_mixer_action(std::string_view name) {
    for (const MixerActionRow& row : kMixerActionTable)
        if (name == row.name) return &row;
    return nullptr;
}

}  // namespace quild
