// Rehearsing in a window: keys that jump through the show and loop a marked
// section, on top of exact seeking.
//
//   Left / Right          10 s back / forward (with Shift: 60 s)
//   Home                  back to the "start" entry
//   [                     mark where a loop begins (here)
//   ]                     mark where it ends (here) and loop between the marks
//   Backspace             stop looping
//
// A jump lands on the frame the show would present at that time had it
// played there without jumping. While the show plays, a snapshot is copied
// every few seconds and packed on a worker thread, so jumps back are quick;
// jumps forward past them replay from the nearest one. The loop's first mark
// keeps a snapshot of its own, so every pass begins from the same state.
#pragma once

#include <cstdint>

#include "platform/platform.h"
#include "shell/seek.h"
#include "shell/seek_packer.h"

namespace quild {

struct Engine;

struct Rehearsal {
    SeekCache* cache = nullptr;
    SeekPacker packer;
    int32_t jump_to = -1;    // show time asked for by a key, taken before the next frame
    int32_t loop_from = -1;  // the marked section, or -1
    int32_t loop_to = -1;
};

// Handles a rehearsal key; false for every other message.
bool rehearsal_key(Engine& engine, Rehearsal& rehearsal, const platform::Message& msg);

// Between two frames: takes the snapshot that is due, carries out a jump or a
// loop back. Returns the show time of the next frame after a jump (for the
// soundtrack), or -1.
int32_t rehearse(Engine& engine, platform::Platform& platform, Rehearsal& rehearsal);

}  // namespace quild
