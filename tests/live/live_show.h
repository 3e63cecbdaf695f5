// A headless show played live: window messages injected before chosen frames
// reach the live sources as they would from a window.
//
// The score puts the "log" effect on both decks; it writes every input it
// receives, with the show time and its deck, into `input_log()`, so that a
// live run and a replay of its recording can be compared input by input.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "events/sequence.h"
#include "shell/show_fixture.h"

namespace quild::testing {

inline std::vector<std::string>& input_log() {
    static std::vector<std::string> log;
    return log;
}

// Runs in every frame, from the down deck's advance.
inline std::function<void(Engine&)>& on_frame() {
    static std::function<void(Engine&)> hook;
    return hook;
}

struct LogEffect {
    struct State {
        int32_t unused;
    };
    static void on_advance(State&, NoShared&, FrameContext& frame) {
        Engine* engine = probe_record().engine;
        if (frame.deck == 0 && on_frame() && engine) on_frame()(*engine);
    }
    static void on_input(State&, NoShared&, FrameContext& frame) {
        const InputRecord& in = *frame.input;
        char line[160];
        std::snprintf(
            line, sizeof line,
            "%d deck%d kind%d key%c ctrl%d%d%d mouse%d,%d buttons%d,%d midi%d,%d slot0 %d",
            frame.show_time, frame.deck, in.kind, in.key ? in.key : '-', in.ctrl_down,
            in.lctrl_down, in.rctrl_down, in.mouse_x, in.mouse_y, in.mouse_button_a,
            in.mouse_button_b, in.midi_controller, in.midi_value, in.controller_slots[0]);
        input_log().emplace_back(line);
    }
};
inline constexpr EffectEntry log_effect = effect_entry<LogEffect>();

inline const char* kLiveScore =
    "00:00:00.000,effect,down,log\n00:00:00.000,effect,up,log\n00:00:01.000,end\nEOF\n";

// Timer message n (counted from 1) runs frame n: frame 1 is the start-up
// image, the second timer message is dropped while the effects load, and
// frame n > 2 plays show time (n - 3) * 10 ms.
struct LiveShow : ShowRun {
    explicit LiveShow(const std::string& score = kLiveScore) : ShowRun(score) {
        input_log().clear();
        on_frame() = nullptr;
        score_ = score;
        engine->live.keys = true;
        engine->mixer.effects = {
            EffectRow{&log_effect, "log", 1},
            EffectRow{&probe_entry, "hidden", 0},
            EffectRow{&probe_entry, "probe", 1},
        };
    }

    // Delivers `msg` after frame `frame` has run.
    void after_frame(uint64_t frame, platform::Message msg) { platform.inject(msg, frame); }

    // The recorded lines (without times) of the named events, in score order.
    std::vector<std::string> lines_named(std::initializer_list<const char*> names) const {
        Sequence loaded;
        load_sequence_text(loaded, score_);
        std::vector<std::string> out;
        const SequenceEntry* score = &loaded.first;
        for (const SequenceEntry* e = &engine->sequence.first; e != engine->sequence.end;
             e = e->next) {
            const std::string line = std::string(e->name) + "," + e->argument;
            // The score's own lines keep their order among the recorded ones.
            if (score != loaded.end && line == std::string(score->name) + "," + score->argument) {
                score = score->next;
                continue;
            }
            for (const char* name : names) {
                if (e->name == std::string_view(name)) out.push_back(line);
            }
        }
        return out;
    }

  private:
    std::string score_;
};

inline platform::Message key(platform::MessageKind kind, uint32_t code, uint32_t modifiers = 0,
                             bool repeat = false) {
    platform::Message m{kind, code};
    m.modifiers = modifiers;
    m.repeat = repeat;
    return m;
}
inline platform::Message down(uint32_t code, uint32_t modifiers = 0, bool repeat = false) {
    return key(platform::MessageKind::KeyDown, code, modifiers, repeat);
}
inline platform::Message up(uint32_t code, uint32_t modifiers = 0) {
    return key(platform::MessageKind::KeyUp, code, modifiers);
}
inline platform::Message mouse(platform::MessageKind kind, int32_t x, int32_t y,
                               uint32_t param = 0) {
    platform::Message m{kind, param};
    m.x = x;
    m.y = y;
    return m;
}
inline platform::Message wheel(int32_t notches) {
    return mouse(platform::MessageKind::MouseWheel, 0, notches);
}

}  // namespace quild::testing
