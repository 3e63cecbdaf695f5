/*
 * Prints one entry per row of kClipParams: its index, name, accepted values and meaning, then
 * controller 102 plus the index and what that controller does.
 */
#include "app/clip_params.h"

#include <cstdio>

#include "resources/clip/clip_slot.h"

namespace quild::app {

int clip_params() {
    std::printf(
        "A video clip on a deck (effect,DECK,clip.NAME) takes param,DECK,INDEX,VALUE\n"
        "with DECK down or up; controller 102 + INDEX drives the down deck's clip.\n\n");
    for (int32_t i = 0; i < kClipParamCount; ++i) {
        const ClipParamRow& row = kClipParams[i];
        std::printf("  %d %s: %s\n    %s\n    controller %d: %s\n", i, row.name, row.values,
                    row.meaning, 102 + i, row.controller);
    }
    return 0;
}

}  // namespace quild::app
