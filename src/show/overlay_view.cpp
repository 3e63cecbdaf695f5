/*
 * Gathers what the performer's overlay shows from the running engine into an OverlayView and hands
 * it to draw_live_overlay. Most fields are copied. The live and sequence members point into the
 * engine, and a deck's shown name may point into that deck's saved block, so a view is valid only
 * while the engine is unchanged.
 */
#include "show/overlay_view.h"

#include <cmath>

#include "resources/clip/clip_slot.h"
#include "show/engine.h"
#include "show/live_sources.h"

namespace quild {

OverlayView overlay_view(const Engine& engine) {
    OverlayView view;
    view.live = &engine.live;
    view.keys = live_show_view(engine);
    view.show_time = engine.clock.show_time;
    view.end_time = engine.clock.end_time;
    view.start_offset = engine.clock.start_offset;
    const std::vector<EffectRow>& effects = engine.mixer.effects;
    for (int32_t deck = 0; deck < 2; ++deck) {
        // A deck whose effect row is negative or past the end of the effect table shows no name:
        // null.
        const int32_t row = engine.mixer.decks[size_t(deck)].effect;
        view.deck_effects[deck] =
            row >= 0 && size_t(row) < effects.size() ? effects[size_t(row)].name : nullptr;
        // A plugin on the deck is shown by its own name.
        const Deck& d = engine.mixer.decks[size_t(deck)];
        // The saved block is read as a PluginSlot only when its size matches exactly. Its name is
        // used only when the last byte ends the string, so the name cannot run past the block.
        if (view.deck_effects[deck] != nullptr && view.deck_effects[deck] == kFrei0rPrefix &&
            d.saved.size() == sizeof(PluginSlot)) {
            const auto* slot = reinterpret_cast<const PluginSlot*>(d.saved.data());
            if (slot->name[kSlotNameBytes - 1] == '\0') view.deck_effects[deck] = slot->name;
        }
        // So is a clip, with its late frames.
        if (view.deck_effects[deck] != nullptr && view.deck_effects[deck] == kClipPrefix &&
            d.saved.size() == sizeof(ClipSlot)) {
            const auto* slot = reinterpret_cast<const ClipSlot*>(d.saved.data());
            // A clip with an empty name keeps the clip prefix as its shown name and looks up no
            // late frames.
            if (slot->name[kClipNameBytes - 1] == '\0' && slot->name[0] != '\0') {
                view.deck_effects[deck] = slot->name;
                if (engine.clips)
                    view.deck_late[deck] =
                        engine.clips->late_frames(clip_slot_name(*slot).substr(kClipPrefix.size()));
            }
        }
    }
    view.transition = engine.mixer.state.transition_name;
    view.sequence = &engine.sequence;
    view.sync_source = engine.sync.source;
    view.sync_state = sync::state_name(engine.sync.state);
    view.sync_locked = engine.sync.state == sync::SyncState::Locked;
    // lround rounds halves away from zero, so 12.5 ms shows as 13 and -12.5 ms shows as -13.
    view.sync_offset_ms = int32_t(std::lround(engine.sync.offset_ms));
    view.sync_peers = engine.sync.peers;
    view.sync_note = engine.sync.note;
    return view;
}

void draw_overlay(const Engine& engine, const OverlaySurface& surface) {
    draw_live_overlay(overlay_view(engine), surface);
}

}  // namespace quild
