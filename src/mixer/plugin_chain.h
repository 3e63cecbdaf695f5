// frei0r plugins in the mixer: a chain of up to four filters on each deck,
// applied in order to what the deck's effect draws, and a two-input mixer as
// the transition ("fader,frei0r.screen").
//
// What a show chose (the plugins' names and the parameters it set) is plain
// data in the mixer state and travels in snapshots. The filters and the
// mixer are entries on the effect contract (effects/frei0r/): each place in
// a chain and the fader has per-show data of its own, called on the slot
// that place holds, with the pictures it works on in FrameContext::sources.
// Their running instances are made from the slots when first needed, so a
// restored show makes them again.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "effect_api/effect.h"
#include "effect_api/effect_instance.h"
#include "resources/frei0r/plugin_slot.h"

namespace quild {

struct MixerContext;
struct MixerFrames;
struct Frei0rCatalog;

struct FilterChain {
    PluginSlot filters[kMaxFilters];
    int32_t count = 0;
};

// What the show chose: in snapshots.
struct PluginChoices {
    FilterChain chains[2];  // down, up
    PluginSlot fader;       // the mixer of a "frei0r." transition
};

// The entries' per-show data and the frames they work in: never in snapshots.
struct PluginRuntime {
    EffectInstance filters[kMaxFilters];   // place n of a chain, on either deck (frame.deck)
    EffectInstance fader;                  // the mixer of a "frei0r." transition
    std::vector<uint32_t> frame;           // 640 x 480: the mixer's output, made when first needed
    std::vector<uint32_t> deck_frames[2];  // where a deck with filters draws, likewise
};

// Makes the filters' and the fader mixer's per-show data and loads them
// (message 0); until then no filter or plugin mixer runs.
void load_plugin_entries(MixerContext& mixer, const LoadContext& load);

// Appends a filter to the deck's chain ("" when done, otherwise why not: an
// unknown plugin, one that is no filter, a full chain).
std::string add_filter(MixerContext& mixer, int32_t deck, std::string_view name);
void clear_filters(MixerContext& mixer, int32_t deck);
// The frame the deck's effect draws into so that its filters end in
// `target` without a copy: `target` itself for an even number of filters, a
// frame of the deck's own for an odd number.
uint32_t* deck_drawing_frame(MixerContext& mixer, int32_t deck, uint32_t* target);
// Runs the deck's chain from `drawn` (what deck_drawing_frame gave) into
// frames.target.
void apply_filters(MixerContext& mixer, const MixerFrames& frames, int32_t deck, uint32_t* drawn);

// True for a transition name that names a frei0r mixer.
bool is_plugin_transition(std::string_view name);
// The "frei0r." transition: at fader 0 the down deck, otherwise the mixer's
// output of both decks blended over the down deck by the fader (all of it at
// 255). A name that is no usable mixer shows the down deck.
void run_plugin_transition(MixerContext& mixer, const MixerFrames& frames, std::string_view name);

// True when a plugin in use (a deck's source, a filter, the mixer of the
// current transition) does not replay exactly from a snapshot: one that keeps
// history of earlier frames or draws its own random numbers. No seek
// snapshot is taken then, so a seek replays from a point before the plugin
// came in, or from the start.
bool plugins_keep_history(MixerContext& mixer);

// The slot a param event's target names: "down"/"up" (the deck's effect, when
// it is a plugin), "downN"/"upN" (the deck's N-th filter, from 1) or "fader";
// null when there is none.
PluginSlot* plugin_target(MixerContext& mixer, std::string_view target);
// Sets parameter `index` of the slot's plugin from `value` ("" when done,
// otherwise why not).
std::string set_plugin_param(const Frei0rCatalog* catalog, PluginSlot& slot, int32_t index,
                             std::string_view value);

}  // namespace quild
