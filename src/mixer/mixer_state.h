// Decks, mixer state, the effects' per-show data and the transition buffers.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "core/frame.h"
#include "effect_api/effect.h"
#include "effect_api/effect_instance.h"
#include "mixer/plugin_chain.h"
#include "resources/fader_maps.h"
#include "resources/image.h"

namespace quild {

inline constexpr int kRingSize = 8;
inline constexpr int kRingNameBytes = 30;

struct Deck {
    int32_t effect = -1;         // effect-table row, -1 when empty
    std::vector<uint8_t> saved;  // the deck's own state block of that effect
};

struct MixerState {
    int32_t cross_fade = 0;
    char transition_name[32] = {};
    int32_t fader_invert = 0;
    int32_t fader_outline = 0;
    char ring[kRingSize][kRingNameBytes] = {};
    int32_t ring_write = 0;
    int32_t seq_play = 0;
    int32_t ring_read = 0;
};

struct MixerContext {
    std::vector<EffectRow> effects;         // the effect table (no end row needed)
    std::vector<EffectInstance> instances;  // per row: its per-show data once loaded
    std::array<Deck, 2> decks;
    int32_t key_target = 0;  // 0 down, 1 up, 2 both (only during a key event)
    InputRecord input;
    MixerState state;
    int32_t fader_map_num = 0;
    FaderMaps fader_maps;                              // grey 640 x 480, or empty (reads as zeros)
    std::array<std::vector<uint32_t>, 2> deck_buffers;  // 640 x 481 each: down, up
    std::vector<uint8_t> colour_table;                  // 128 rows of 256 bytes
    bool colour_table_ramp = false;                     // it is T[k][v] = v * k / 127 (computed)
    std::array<int32_t, 2304> level_table{};            // colour-table row offsets
    std::vector<uint32_t> wide_colour_table;  // 128 x 256 words: scratch of the vector blends
    uint8_t blend_path_limit = 255;           // highest vector path the blends may use
    const Frei0rCatalog* plugins = nullptr;   // the frei0r plugins installed, or none
    PluginChoices plugin_choices;             // filter chains and the fader's mixer
    PluginRuntime plugin_runtime;
};

}  // namespace quild
