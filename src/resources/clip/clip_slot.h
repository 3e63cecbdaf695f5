// A video clip on a deck as plain data: the clip's name, the parameters the
// show gave it and when its own time was last set. It is the block of the
// "clip." row (effects/clip/), so a deck's clip travels in snapshots, swaps
// and copies like any effect's state; no decoded frame is ever part of it.
//
// "effect,down,clip.loop.mp4" puts a clip on a deck: NAME (what follows
// "clip.") is a pack member or a file in the show's folder. A NAME holding
// one %d, %0Nd (N 1-9), such as "intro_%04d.png", is a numbered picture
// sequence played at the `fps` parameter. Parameters are set by
// "param,DECK,INDEX,VALUE" and by controllers 102-108 (see kClipParams).
#pragma once

#include <cstdint>
#include <string_view>

#include "core/clip_fit.h"

namespace quild {

inline constexpr std::string_view kClipPrefix = "clip.";
inline constexpr int32_t kClipNameBytes = 32;  // "clip." and NAME, NUL-terminated

// What follows the clip's out point (and, played backwards, its in point).
enum class ClipMode : uint8_t {
    Loop = 0,      // starts again at the other end
    Once = 1,      // the deck goes black
    PingPong = 2,  // turns round and plays the other way
    Hold = 3,      // the last frame stays
};

// A deck's clip. Its own time (clip time) runs from `anchor_us` at show time
// `anchor_ms` at `speed`; the anchor moves only when the speed changes or
// the clip is cued (the `offset` parameter), so the clip plays on without a
// jump when a controller turns the speed.
struct ClipSlot {
    char name[kClipNameBytes] = {};  // "clip.NAME"; empty: none
    double speed = 1.0;              // -4 to 4; negative plays backwards
    double in_s = 0.0;               // where the part that plays begins (s)
    double out_s = 0.0;              // where it ends (s); 0 (or not after in): the clip's end
    double offset_s = 0.0;           // the clip time it went on at (s)
    double fps = 25.0;               // picture sequences: frames a second
    int64_t anchor_us = 0;           // clip time at anchor_ms
    int32_t anchor_ms = 0;           // show time of the anchor
    int32_t went_on_ms = 0;          // show time it went on the deck
    uint8_t mode = uint8_t(ClipMode::Loop);
    uint8_t fit = uint8_t(ClipFit::Fit);
    uint8_t unused[6] = {};
};

enum : int32_t {
    kClipSpeed = 0,
    kClipMode = 1,
    kClipIn = 2,
    kClipOut = 3,
    kClipFitParam = 4,
    kClipOffset = 5,
    kClipFps = 6,
    kClipParamCount = 7,
};

// One parameter of a clip, for the param event, the controllers and
// `quild --clip-params`. Row i is parameter i and is set by controller
// 102 + i on the down deck.
struct ClipParamRow {
    const char* name;
    const char* values;        // what VALUE may be
    const char* meaning;       // what it does
    const char* controller;    // what its controller's 0-127 sets
    double low;                // a number below is refused
    double high;               // and one above
    const char* const* words;  // the names of its values 0, 1, ..., or null
    int32_t word_count;
};
extern const ClipParamRow kClipParams[kClipParamCount];

// The slot's name, up to its NUL.
std::string_view clip_slot_name(const ClipSlot& slot);
// True for an effect name that names a clip ("clip." and more).
bool is_clip_name(std::string_view effect_name);
// True for a NAME (after "clip.") that is a numbered picture sequence.
bool is_clip_sequence(std::string_view name);
// Why an effect name cannot name a clip ("clip." alone, too long, a path
// that leaves the show's folder, a sequence pattern other than one %d or
// %0Nd), or null when it can.
const char* clip_name_problem(std::string_view effect_name);

// A fresh slot for `effect_name` put on a deck at show time `now_ms`: every
// parameter at its default, clip time 0 then.
ClipSlot fresh_clip_slot(std::string_view effect_name, int32_t now_ms);

// Reads VALUE of parameter `index`: a number within its range, or for mode
// and fit also the name of a value. Null when done (into `value`), otherwise
// why not.
const char* read_clip_param(int32_t index, std::string_view text, double& value);

// The value controller 102 + index sets for `midi_value` (0-127), on a clip
// `length_s` long.
double clip_controller_value(int32_t index, uint8_t midi_value, double length_s);

}  // namespace quild
