// The effect table of the default show.
#pragma once

#include <string_view>
#include <vector>

#include "mixer/effect.h"

namespace quild {

// The fifteen effects of the default show, in table order.
std::vector<EffectRow> default_effect_table();

// The entry of the default table's row called `name`, or null.
const EffectEntry* find_effect(std::string_view name);

}  // namespace quild
