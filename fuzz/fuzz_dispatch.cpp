// dispatch_event with arbitrary names and arguments on a running engine: the
// default show's effects loaded once, decks assigned from the input, a frame
// mixed between the events and one after them (two frames of two effects are
// what an input may cost within its time limit under the sanitizers).
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "effects/effects.h"
#include "show/engine.h"
#include "show/dispatch.h"
#include "fuzz_support.h"
#include "mixer/mixer.h"
#include "words.h"

namespace {

quild::Engine& loaded_engine() {
    static quild::Engine* engine = [] {
        auto* e = new quild::Engine;
        e->pack.path = quild::fuzz::show_pack_path();
        quild::pack_read_directory(e->pack, e->status);
        quild::allocate_frames(*e);
        e->mixer.effects = quild::default_effect_table();
        quild::load_effects(e->mixer, quild::effect_load_context(*e), quild::mixer_frames(*e));
        if (e->status.load_failed) {
            std::fprintf(stderr, "fuzz: the show pack does not load: %s\n",
                         e->status.first_error.c_str());
            std::exit(1);
        }
        quild::init_mixer_buffers(e->mixer);
        return e;
    }();
    return *engine;
}

std::string word(FuzzedDataProvider& in) {
    const std::vector<std::string>& words = quild::fuzz::argument_words();
    return words[in.ConsumeIntegralInRange<size_t>(0, words.size() - 1)];
}

// Copies `text` into a fixed field, cut to capacity - 1 and NUL-terminated,
// as the score reader fills entries.
template <size_t N>
void put(char (&field)[N], const std::string& text) {
    const size_t n = std::min(text.size(), N - 1);
    std::memcpy(field, text.data(), n);
    field[n] = '\0';
}

}  // namespace

// The show loads before the first input, outside its time limit.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    loaded_engine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    quild::Engine& engine = loaded_engine();
    FuzzedDataProvider in(data, size);
    quild::clear_sequence(engine.sequence);
    quild::reset_mixer_state(engine.mixer);
    const size_t effects = engine.mixer.effects.size();
    for (const char* deck : {"down", "up"})
        quild::assign_effect(
            engine.mixer, quild::mixer_frames(engine), deck,
            engine.mixer.effects[in.ConsumeIntegralInRange<size_t>(0, effects - 1)].name);

    int frames = 0;
    for (int step = 0; step < 48 && in.remaining_bytes() > 0; ++step) {
        switch (in.ConsumeIntegralInRange(0, 4)) {
            case 0:
            case 1: {  // a known event with an argument of known words and numbers
                quild::SequenceEntry entry;
                const std::vector<std::string>& names = quild::fuzz::event_names();
                put(entry.name, names[in.ConsumeIntegralInRange<size_t>(0, names.size() - 1)]);
                std::string argument = word(in);
                if (in.ConsumeBool()) argument += "," + word(in);
                if (in.ConsumeBool()) argument += "," + in.ConsumeRandomLengthString(12);
                put(entry.argument, argument);
                quild::dispatch_event(engine, entry);
                break;
            }
            case 2: {  // any name, any argument
                quild::SequenceEntry entry;
                put(entry.name, in.ConsumeRandomLengthString(19));
                put(entry.argument, in.ConsumeRandomLengthString(31));
                quild::dispatch_event(engine, entry);
                break;
            }
            case 3:
                quild::apply_controller(engine, in.ConsumeIntegral<uint8_t>(),
                                        in.ConsumeIntegral<uint8_t>());
                break;
            default:
                if (frames++ < 1)
                    quild::mix_frame(engine.mixer, quild::mixer_frames(engine),
                                     in.ConsumeIntegral<uint8_t>());
                break;
        }
    }
    quild::mix_frame(engine.mixer, quild::mixer_frames(engine), 1);
    return 0;
}
