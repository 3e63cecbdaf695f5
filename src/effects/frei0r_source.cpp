// "frei0r.": the row that puts a frei0r source plugin on a deck
// ("effect,down,frei0r.plasma"). The deck's block names the plugin and holds
// the parameters the show set; each deck runs an instance of its own, made
// again whenever the block names another plugin (after a swap, a copy or a
// restored snapshot). Controllers 102-108 set the first seven numeric
// parameters (value / 127) of the down deck's plugin, as the built-in
// effects read those controllers.
#include <algorithm>
#include <cstring>

#include "core/frame.h"
#include "effect_api/draw.h"
#include "effect_api/effect_adapter.h"
#include "plugins/frei0r_catalog.h"
#include "plugins/frei0r_instance.h"

namespace quild {
namespace {

struct SourceShared {
    const Frei0rCatalog* plugins = nullptr;
    Frei0rInstance decks[2];
};

void midi(PluginSlot& slot, const SourceShared& shared, const FrameContext& frame) {
    const InputRecord& input = *frame.input;
    if (frame.deck != 0 || input.kind != kInputMidi) return;
    if (input.midi_controller < 102 || input.midi_controller > 108) return;
    const Frei0rPlugin* plugin = find_frei0r(*shared.plugins, slot_name(slot));
    if (plugin == nullptr) return;
    // The n-th parameter that is a number.
    int32_t n = input.midi_controller - 102;
    const int32_t count = std::min<int32_t>(int32_t(plugin->params.size()), kSlotParams);
    for (int32_t i = 0; i < count; ++i) {
        const int32_t type = plugin->params[size_t(i)].type;
        if (type != kFrei0rDouble && type != kFrei0rBool) continue;
        if (n-- > 0) continue;
        slot.values[i][0] = double(input.midi_value) / 127.0;
        slot.set |= uint64_t(1) << i;
        return;
    }
}

struct Frei0rSource {
    using State = PluginSlot;
    using Shared = SourceShared;
    static void on_load(Shared& shared, const LoadContext& context) {
        shared.plugins = context.plugins;
    }
    static bool bind(State& slot, Shared& shared, std::string_view name) {
        if (shared.plugins == nullptr) return false;
        Frei0rPlugin* plugin = find_frei0r(*shared.plugins, name);
        if (plugin == nullptr || !open_frei0r(*plugin) || plugin->kind != kFrei0rSource)
            return false;
        return set_slot_name(slot, name);
    }
    static void on_input(State& slot, Shared& shared, FrameContext& frame) {
        if (shared.plugins != nullptr) midi(slot, shared, frame);
    }
    static void on_render(State& slot, Shared& shared, FrameContext& frame) {
        Frei0rInstance& instance = shared.decks[frame.deck & 1];
        if (shared.plugins == nullptr ||
            !bind_frei0r(instance, *shared.plugins, slot_name(slot), kFrei0rSource)) {
            clear_target(frame.target);
            return;
        }
        instance.apply(slot);
        instance.run(double(frame.show_time) / 1000.0, nullptr, nullptr, frame.target);
    }
};

}  // namespace

extern constinit const EffectEntry effect_frei0r = effect_entry<Frei0rSource>();

}  // namespace quild
