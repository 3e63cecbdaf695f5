// Reading a controller map for a run or for --check: its rules as the map
// reader takes them, and each event checked as the score checker checks a
// score's (unknown effects, transitions, mixer actions, variables).
#pragma once

#include <string>
#include <vector>

#include "effect_api/effect.h"
#include "events/control_map.h"
#include "events/score_check.h"

namespace quild {

// The enabled effects of `effects` and the transitions.
ScoreNames score_names(const std::vector<EffectRow>& effects, Frei0rCatalog* plugins = nullptr);

// Reads the map at `path` into `map`. Each problem is one line of
// `problems`, "PATH:LINE: what is wrong" (or "PATH: ..." when the file cannot
// be read); false when there is any.
bool read_control_map(const std::string& path, const ScoreNames& names, ControlMap& map,
                      std::vector<std::string>& problems);

}  // namespace quild
