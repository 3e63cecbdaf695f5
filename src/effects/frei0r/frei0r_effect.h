// A frei0r plugin as an entry on the effect contract, for each kind quild
// hosts: sources (no picture in, on a deck), filters (one picture in, in a
// deck's chain) and two-input mixers (the two decks in, as a transition).
//
// The block is the plugin in use and the parameters the show set
// (PluginSlot), plain data that travels in snapshots, swaps and copies. The
// per-show data holds the catalog and one running instance per deck, made
// again whenever the block names another plugin (after a swap, a copy or a
// restored snapshot). A render runs the plugin at the show time on the
// call's sources; when the plugin cannot run, a source clears the target and
// a filter or mixer passes its first picture through unchanged, so a chain
// or a transition then shows what it would without that plugin.
#pragma once

#include <cstring>
#include <string_view>

#include "core/frame.h"
#include "effect_api/draw.h"
#include "effect_api/effect_adapter.h"
#include "resources/frei0r/frei0r_catalog.h"
#include "resources/frei0r/frei0r_instance.h"
#include "resources/frei0r/plugin_slot.h"

namespace quild {

struct Frei0rShared {
    const Frei0rCatalog* plugins = nullptr;
    Frei0rInstance decks[2];
};

template <int32_t Kind>
struct Frei0rEffect {
    using State = PluginSlot;
    using Shared = Frei0rShared;

    static void on_load(Shared& shared, const LoadContext& context) {
        shared.plugins = context.plugins;
    }

    // Names the block after `name` when that is an installed, usable plugin
    // of this kind; a block that names it already keeps its parameters.
    static bool bind(State& slot, Shared& shared, std::string_view name) {
        if (shared.plugins == nullptr) return false;
        Frei0rPlugin* plugin = find_frei0r(*shared.plugins, name);
        if (plugin == nullptr || !open_frei0r(*plugin) || plugin->kind != Kind) return false;
        return slot_name(slot) == name || set_slot_name(slot, name);
    }

    static void on_render(State& slot, Shared& shared, FrameContext& frame) {
        Frei0rInstance& instance = shared.decks[frame.deck & 1];
        if (shared.plugins != nullptr &&
            bind_frei0r(instance, *shared.plugins, slot_name(slot), Kind)) {
            instance.apply(slot);
            instance.run(double(frame.show_time) / 1000.0, frame.sources[0], frame.sources[1],
                         frame.target);
        } else if (Kind == kFrei0rSource || frame.sources[0] == nullptr) {
            clear_target(frame.target);
        } else {
            std::memcpy(frame.target, frame.sources[0], kFramePixels * sizeof(uint32_t));
        }
    }
};

}  // namespace quild
