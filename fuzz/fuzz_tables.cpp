// The colour table and the fader maps: loaded from a pack, then one transition
// mixed over them with black on both decks.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "show/engine.h"
#include "effects/effects.h"
#include "fuzz_support.h"
#include "mixer/mixer.h"
#include "mixer/transitions.h"

namespace {

// The input: slot, transition, invert, outline (a byte each), fader and map
// number (32-bit little-endian), the colour table's length (16-bit), the colour
// table, then the fader map (the rest).
struct Input {
    const uint8_t* at;
    size_t left;
    uint32_t take(int bytes) {
        uint32_t v = 0;
        for (int i = 0; i < bytes && left; ++i, ++at, --left) v |= uint32_t(*at) << (8 * i);
        return v;
    }
    std::vector<uint8_t> bytes(size_t n) {
        n = std::min(n, left);
        std::vector<uint8_t> out(at, at + n);
        at += n;
        left -= n;
        return out;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input in{data, size};
    const int slot = int(in.take(1) % 20);
    const int transition = int(in.take(1) % quild::kTransitionCount);
    const int32_t invert = int32_t(in.take(1) & 1);
    const int32_t outline = int32_t(in.take(1) & 1);
    const int32_t fader = int32_t(in.take(4));
    const int32_t map_num = int32_t(in.take(4));
    const std::vector<uint8_t> table = in.bytes(in.take(2));
    const std::vector<uint8_t> map = in.bytes(in.left);
    char map_name[32];
    std::snprintf(map_name, sizeof map_name, "quild\\map\\%02d.jpg", slot);
    const std::string& path = quild::fuzz::scratch_path("quild_fuzz_tables");
    quild::fuzz::write_pack(path, {{"coltab.dat", table}, {map_name, map}});

    // One engine for every input, its frames and buffers made once: only the
    // tables are loaded anew.
    static quild::Engine* engine = [] {
        auto* e = new quild::Engine;
        quild::allocate_frames(*e);
        e->mixer.effects = {{quild::find_effect("black"), "black", 1}};
        quild::init_mixer_buffers(e->mixer);
        return e;
    }();
    engine->status = quild::LoadStatus{};
    engine->pack = quild::Pack{};
    engine->pack.path = path;
    quild::pack_read_directory(engine->pack, engine->status);
    quild::load_effects(engine->mixer, quild::effect_load_context(*engine),
                        quild::mixer_frames(*engine));
    if (engine->status.load_failed) return 0;  // a show would stop here
    quild::reset_mixer_state(engine->mixer);
    quild::assign_effect(engine->mixer, quild::mixer_frames(*engine), "downup", "black");
    quild::MixerState& state = engine->mixer.state;
    std::strcpy(state.transition_name, quild::kTransitions[transition].name);
    state.cross_fade = fader;
    state.fader_invert = invert;
    state.fader_outline = outline;
    engine->mixer.fader_map_num = map_num;
    quild::mix_frame(engine->mixer, quild::mixer_frames(*engine), 1);
    return 0;
}
