// "frei0r.": the row that puts a frei0r source plugin on a deck
// ("effect,down,frei0r.plasma"). The deck's block names the plugin and holds
// the parameters the show set; each deck runs an instance of its own (see
// frei0r_effect.h). Controllers 102-108 set the first seven numeric
// parameters (value / 127) of the down deck's plugin, as the built-in
// effects read those controllers.
#include <algorithm>

#include "effects/frei0r/frei0r_effect.h"

namespace quild {
namespace {

void midi(PluginSlot& slot, const Frei0rShared& shared, const FrameContext& frame) {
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

struct Frei0rSource : Frei0rEffect<kFrei0rSource> {
    static void on_input(State& slot, Shared& shared, FrameContext& frame) {
        if (shared.plugins != nullptr) midi(slot, shared, frame);
    }
};

}  // namespace

extern constinit const EffectEntry effect_frei0r = effect_entry<Frei0rSource>();

}  // namespace quild
