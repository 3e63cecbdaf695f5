// Start-up of the mixer: every enabled effect's per-show data, loaded; the
// colour table and the fader maps; the deck buffers and level table; the
// initial mixer state. And the per-show data's part of a snapshot.
#include <cstring>

#include "core/state_archive.h"
#include "mixer/mixer.h"
#include "mixer/transitions.h"
#include "resources/colour_table.h"
#include "resources/fader_maps.h"

namespace quild {

void load_effects(MixerContext& mixer, LoadContext load, const MixerFrames& frames) {
    mixer.instances.clear();
    mixer.instances.resize(mixer.effects.size());
    for (size_t i = 0; i < mixer.effects.size(); ++i) {
        const EffectRow& row = mixer.effects[i];
        if (row.entry == nullptr) break;
        if (row.enabled != 1) continue;
        EffectInstance& instance = mixer.instances[i] = EffectInstance(*row.entry);
        load.effect = row.name;
        row.entry->load(instance.data(), load);
        // Message 1 follows every load, as it always has: resets that draw from
        // the generator draw here too. The block itself is not kept.
        std::vector<uint8_t> block(size_t(row.entry->state_size > 0 ? row.entry->state_size : 0));
        FrameContext frame = frame_context(mixer, frames, 0, block.data());
        row.entry->call(kMsgReset, instance.data(), frame);
    }
    load.effect = "frei0r.";
    load_plugin_entries(mixer, load);
    load_colour_table(load.pack, load.status, mixer.colour_table);
    note_colour_table(mixer);
    load_fader_maps(load.pack, load.status, mixer.fader_maps);
}

void note_colour_table(MixerContext& mixer) {
    mixer.colour_table_ramp = is_ramp_colour_table(mixer.colour_table);
}

void init_mixer_buffers(MixerContext& mixer) {
    for (auto& buffer : mixer.deck_buffers) buffer.assign(kSpareFramePixels, 0);
    mixer.wide_colour_table.assign(128 * 256, 0);
    build_level_table(mixer.level_table);
}

void reset_mixer_state(MixerContext& mixer) {
    mixer.state = MixerState{};
    mixer.plugin_choices = PluginChoices{};
    std::strcpy(mixer.state.transition_name, "cross");
    mixer.fader_map_num = 0;
    mixer.key_target = 0;
    mixer.input = InputRecord{};
}

void visit_effect_states(MixerContext& mixer, StateArchive& archive) {
    uint64_t rows = mixer.effects.size();
    archive.value(rows);
    if (rows != mixer.effects.size()) {
        archive.fail();
        return;
    }
    for (size_t i = 0; i < mixer.effects.size(); ++i) {
        const EffectInstance* instance = i < mixer.instances.size() ? &mixer.instances[i] : nullptr;
        const uint8_t loaded = instance != nullptr && instance->data() != nullptr ? 1 : 0;
        uint8_t seen = loaded;
        archive.value(seen);
        if (seen != loaded) {
            archive.fail();
            return;
        }
        if (loaded && instance->entry()->visit != nullptr)
            instance->entry()->visit(instance->data(), archive);
    }
}

}  // namespace quild
