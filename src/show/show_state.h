// The state of a running show, as data.
//
// Everything a frame depends on that is not fixed at start-up: the clock, the
// generator, the frame buffer and the scratch and deck frames, the decks and
// their saved blocks, the mixer state and the fader maps (which the mixer
// inverts in place), the input record, the variables' recorder, the score with
// its fired flags and recorded entries, the sound rules' state and the
// soundtrack's position in what they heard, and what of every loaded effect's
// per-show data changes. Images and tables loaded at start-up are constants and
// stay out of it. `visit_show_state` is the one list of these pieces: saving,
// restoring and hashing a snapshot all go through it, so a piece added there is
// covered by all three.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quild {

struct Engine;
class StateArchive;

void visit_show_state(Engine& engine, StateArchive& archive);

// The whole state as bytes (between frames).
std::vector<uint8_t> save_show_state(Engine& engine);
// Puts saved bytes back; false (and the engine left in an unknown state) when
// they do not fit this engine: another effect table, other buffer sizes.
bool restore_show_state(Engine& engine, const uint8_t* data, size_t size);
// 64-bit FNV-1a of the saved state.
uint64_t hash_show_state(Engine& engine);

}  // namespace quild
