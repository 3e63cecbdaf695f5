// The effect table of the default show.
#pragma once

#include <string_view>
#include <vector>

#include "effect_api/effect.h"

namespace quild {

// The effects of the default show, in table order.
std::vector<EffectRow> default_effect_table();

// The row that puts video clips on a deck ("clip."), added after the default
// table's rows; it plays clips when the run has a clip shelf
// (LoadContext::clips).
EffectRow clip_effect_row();

// The row that puts frei0r source plugins on a deck ("frei0r."), added after
// the default table's rows when plugins are installed.
EffectRow frei0r_effect_row();

// The frei0r entries that draw from pictures (FrameContext::sources), which
// the mixer runs outside the table: a filter in a deck's chain, and a
// two-input mixer as a "frei0r." transition.
const EffectEntry& frei0r_filter_entry();
const EffectEntry& frei0r_mixer_entry();

// The entry of the default table's row called `name`, or null.
const EffectEntry* find_effect(std::string_view name);

}  // namespace quild
