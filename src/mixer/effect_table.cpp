// The effect table of the default show: fifteen rows whose index numbers the
// score relies on. An effect not yet part of the engine keeps its row,
// disabled, with a stand-in that has no state and draws black.
#include "core/engine.h"
#include "effects/effects.h"
#include "mixer/draw.h"
#include "mixer/mixer.h"

namespace quild {
namespace {

[[maybe_unused]] void effect_not_built(uint8_t message, CallRecord& rec) {
    rec.state_size = 0;
    rec.state = nullptr;
    if (message == kMsgRender && rec.engine != nullptr && rec.engine->render_target != nullptr)
        clear_target(rec.engine->render_target);
}

}  // namespace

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
        {effect_not_built, "quild_up", 0},
        {effect_quild_doc, "quild_doc", 1},
        {effect_quild_tower, "quild_tower", 1},
        {effect_quild_credits, "quild_credits", 1},
        {effect_quild_wild, "quild_wild", 1},
        {effect_not_built, "quild_end", 0},
        {effect_black, "black", 1},
    };
}

}  // namespace quild
