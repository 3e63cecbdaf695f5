// The default show (showkit's pack) loaded once per fuzz process, as a run
// loads it before its first frame: pack directory, score, effects and their
// images, colour table, fader maps, mixer buffers.
#pragma once

#include <cstdio>
#include <cstdlib>

#include "fuzz_support.h"
#include "shell/run.h"
#include "show/engine.h"

namespace quild::fuzz {

inline Engine& loaded_show() {
    static Engine* engine = [] {
        auto* e = new Engine;
        e->pack.path = show_pack_path();
        load_show(*e);
        if (e->status.load_failed) {
            std::fprintf(stderr, "fuzz: the show pack does not load: %s\n",
                         e->status.first_error.c_str());
            std::exit(1);
        }
        return e;
    }();
    return *engine;
}

}  // namespace quild::fuzz
