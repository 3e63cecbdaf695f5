// The effect table of the default show: fifteen rows whose index numbers the
// score relies on. Effects not yet part of the engine keep their row, disabled,
// with a stand-in that has no state and draws black.
#include "core/engine.h"
#include "effects/effects.h"
#include "mixer/draw.h"
#include "mixer/mixer.h"

namespace quild {
namespace {

void effect_not_built(uint8_t message, CallRecord& rec) {
    rec.state_size = 0;
    rec.state = nullptr;
    if (message == kMsgRender && rec.engine != nullptr && rec.engine->render_target != nullptr)
        clear_target(rec.engine->render_target);
}

}  // namespace

std::vector<EffectRow> default_effect_table() {
    return {
        {effect_quild, "quild", 1},           {effect_not_built, "quild_splash", 0},
        {effect_quild_tv, "quild_tv", 1},     {effect_not_built, "quild_open", 0},
        {effect_not_built, "quild_title", 0}, {effect_not_built, "quild_headrot", 0},
        {effect_not_built, "quild_rot", 0},   {effect_not_built, "quild_fface", 0},
        {effect_not_built, "quild_up", 0},    {effect_not_built, "quild_doc", 0},
        {effect_not_built, "quild_tower", 0}, {effect_not_built, "quild_credits", 0},
        {effect_quild_wild, "quild_wild", 1}, {effect_not_built, "quild_end", 0},
        {effect_black, "black", 1},
    };
}

}  // namespace quild
