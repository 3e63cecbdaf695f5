// The effect table of the default show: rows in the order whose index numbers
// the score relies on (new rows go at the end), every one enabled. Each effect's file defines
// the entry declared beside its row; the order carries nothing else, as
// effects share pictures through the show's image cache.
#include "effects/effects.h"

namespace quild {

extern const EffectEntry effect_quild, effect_quild_splash, effect_quild_tv, effect_quild_open,
    effect_quild_title, effect_quild_headrot, effect_quild_rot, effect_quild_fface, effect_quild_up,
    effect_quild_doc, effect_quild_tower, effect_quild_credits, effect_quild_wild, effect_quild_end,
    effect_black, effect_clip, effect_frei0r, effect_frei0r_filter, effect_frei0r_mixer;

std::vector<EffectRow> default_effect_table() {
    return {
        {&effect_quild, "quild", 1},
        {&effect_quild_splash, "quild_splash", 1},
        {&effect_quild_tv, "quild_tv", 1},
        {&effect_quild_open, "quild_open", 1},
        {&effect_quild_title, "quild_title", 1},
        {&effect_quild_headrot, "quild_headrot", 1},
        {&effect_quild_rot, "quild_rot", 1},
        {&effect_quild_fface, "quild_fface", 1},
        {&effect_quild_up, "quild_up", 1},
        {&effect_quild_doc, "quild_doc", 1},
        {&effect_quild_tower, "quild_tower", 1},
        {&effect_quild_credits, "quild_credits", 1},
        {&effect_quild_wild, "quild_wild", 1},
        {&effect_quild_end, "quild_end", 1},
        {&effect_black, "black", 1},
    };
}

EffectRow clip_effect_row() {
    return {&effect_clip, "clip.", 1};
}

EffectRow frei0r_effect_row() {
    return {&effect_frei0r, "frei0r.", 1};
}

const EffectEntry& frei0r_filter_entry() {
    return effect_frei0r_filter;
}

const EffectEntry& frei0r_mixer_entry() {
    return effect_frei0r_mixer;
}

const EffectEntry* find_effect(std::string_view name) {
    for (const EffectRow& row : default_effect_table())
        if (name == row.name) return row.entry;
    return nullptr;
}

}  // namespace quild
