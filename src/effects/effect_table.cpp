// The effect table of the default show: fifteen rows in the order whose index
// numbers the score relies on, every one enabled.
#include "effects/effects.h"

namespace quild {

std::vector<EffectRow> default_effect_table() {
    return {
        {effect_quild, "quild", 1},
        {effect_quild_splash, "quild_splash", 1},
        {effect_quild_tv, "quild_tv", 1},
        {effect_quild_open, "quild_open", 1},
        {effect_quild_title, "quild_title", 1},
        {effect_quild_headrot, "quild_headrot", 1},
        {effect_quild_rot, "quild_rot", 1},
        {effect_quild_fface, "quild_fface", 1},
        {effect_quild_up, "quild_up", 1},
        {effect_quild_doc, "quild_doc", 1},
        {effect_quild_tower, "quild_tower", 1},
        {effect_quild_credits, "quild_credits", 1},
        {effect_quild_wild, "quild_wild", 1},
        {effect_quild_end, "quild_end", 1},
        {effect_black, "black", 1},
    };
}

}  // namespace quild
