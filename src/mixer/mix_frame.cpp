// The per-frame mixer step: advance both decks, apply a pending fader-map
// inversion, choose the transition (the current name, or the next ring entry
// while the ring replays) and run it.
#include <cstring>

#include "mixer/mixer.h"
#include "mixer/transitions.h"
#include "resources/fader_maps.h"

namespace quild {
namespace {

void invert_fader_map(MixerContext& mixer) {
    // The number may be anything the score set; it is only ever used as a slot
    // after being brought into 0-19. An empty slot has nothing to invert.
    uint8_t* map = fader_map_pixels_mut(mixer.fader_maps, mixer.fader_map_num);
    if (map == nullptr) return;
    for (size_t i = 0; i < kFramePixels; ++i) map[i] = uint8_t(~map[i]);
}

}  // namespace

void mix_frame(MixerContext& mixer, const MixerFrames& frames, uint32_t ticks) {
    // Transitions render into the deck buffers; without them (or a target)
    // there is nothing safe to draw.
    if (frames.target == nullptr) return;
    for (const auto& buffer : mixer.deck_buffers)
        if (buffer.size() < kSpareFramePixels) return;

    advance_decks(mixer, frames, ticks);

    MixerState& state = mixer.state;
    if (state.fader_invert != 0) {
        invert_fader_map(mixer);
        state.fader_invert = 0;
    }

    const char* name = state.transition_name;
    size_t capacity = sizeof state.transition_name;
    if (state.seq_play != 0) {
        const int32_t read = ((state.ring_read % kRingSize) + kRingSize) % kRingSize;
        name = state.ring[read];
        capacity = kRingNameBytes;
        state.ring_read = (read + 1) % kRingSize;
    }
    const std::string_view chosen(name, strnlen(name, capacity));
    const TransitionRow* row = find_transition(chosen);
    if (row != nullptr)
        row->run(mixer, frames);
    else if (is_plugin_transition(chosen))
        run_plugin_transition(mixer, frames, chosen);
}

}  // namespace quild
