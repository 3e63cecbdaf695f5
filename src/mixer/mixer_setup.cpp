// Start-up of the mixer: loading every enabled effect, the colour table and the
// fader maps; the deck buffers and level table; the initial mixer state.
#include <cstring>

#include "show/engine.h"
#include "mixer/mixer.h"
#include "mixer/transitions.h"
#include "resources/colour_table.h"
#include "resources/fader_maps.h"

namespace quild {

void load_effects(Engine& engine) {
    for (EffectRow& row : engine.mixer.effects) {
        if (row.entry == nullptr) break;
        if (row.enabled != 1) continue;
        CallRecord rec;
        rec.input = &engine.mixer.input;
        rec.engine = &engine;
        row.entry(kMsgLoad, rec);
        row.entry(kMsgReset, rec);
        row.state = rec.state;
        row.state_size = rec.state_size > 0 ? rec.state_size : 0;
        row.shared_state = rec.shared_state;
    }
    load_colour_table(engine.pack, engine.status, engine.mixer.colour_table);
    note_colour_table(engine.mixer);
    load_fader_maps(engine.pack, engine.status, engine.mixer.fader_maps);
}

void note_colour_table(MixerContext& mixer) {
    mixer.colour_table_ramp = is_ramp_colour_table(mixer.colour_table);
}

void init_mixer_buffers(Engine& engine) {
    for (auto& buffer : engine.mixer.deck_buffers) buffer.assign(kSpareFramePixels, 0);
    engine.mixer.wide_colour_table.assign(128 * 256, 0);
    build_level_table(engine.mixer.level_table);
}

void reset_mixer_state(Engine& engine) {
    engine.mixer.state = MixerState{};
    std::strcpy(engine.mixer.state.transition_name, "cross");
    engine.mixer.fader_map_num = 0;
    engine.mixer.key_target = 0;
    engine.mixer.input = InputRecord{};
}

}  // namespace quild
