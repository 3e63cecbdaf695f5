// The engine context: all process-wide state of one show run.
//
// One Engine owns the frame buffer and scratch frames, the render target, the
// shell flags and clock, the MIDI queue, the data pack directory, the score,
// the mixer with its decks and effects, the show's image cache and the shared
// pseudo-random generator. Effects never see it: the mixer hands them the
// frames, the generator and the show time of each call (mixer_frames), and at
// load the pack, the load status and the image cache (effect_load_context).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "core/frame.h"
#include "core/load_status.h"
#include "core/rng.h"
#include "effect_api/clip_shelf.h"
#include "effect_api/image_cache.h"
#include "events/control_map.h"
#include "events/control_match.h"
#include "events/midi_queue.h"
#include "events/sequence.h"
#include "events/variables.h"
#include "live/live_state.h"
#include "mixer/mixer.h"
#include "mixer/mixer_state.h"
#include "resources/frei0r/frei0r_catalog.h"
#include "resources/image.h"
#include "resources/pack.h"
#include "show/controller_echo.h"
#include "show/feedback.h"
#include "show/sound_in.h"
#include "sync/clock_source.h"

namespace quild {

namespace platform {
class Platform;
}

inline constexpr uint8_t kQuitRequested = 2;

struct ClockState {
    bool started = false;         // false until the first timeline frame (clock base -1)
    uint32_t clock_base = 0;      // time_ms() at the first timeline frame
    int32_t start_offset = 0;     // time of the "start" entry
    int32_t show_time = 0;        // current timeline time (ms)
    int32_t last_show_time = -1;  // show time of the previous timeline frame
    int32_t end_time = -1;        // time of the "end" entry, or -1
    uint64_t frames = 0;          // timeline frames run so far
};

struct Rehearsal;
class FeatureRun;
class OutputTap;

struct Engine {
    platform::Platform* platform = nullptr;
    // The run's started features (not owned): heard inside every timeline
    // frame, and they see the display's messages and pictures
    // (show/feature.h).
    std::span<FeatureRun* const> features;
    Rehearsal* rehearsal = nullptr;  // rehearsal keys of a window run, or null
    // Features that take the picture of the output --output names as it is
    // drawn (not owned; show/output_tap.h). Filled as features start.
    std::vector<OutputTap*> output_taps;
    LoadStatus status;

    // shell flags
    uint8_t quit_state = 0;
    uint8_t splash_pending = 1;
    int32_t display_mode = 0;  // 0: 32 bits, 1: 24 bits, 2: 16 bits
    int32_t surface_pitch = 0;
    int32_t pitch_pixels = 0;

    // frames
    std::vector<uint32_t> frame_buffer;            // 640 x 480
    std::array<std::vector<uint32_t>, 2> scratch;  // 640 x 481 each
    uint32_t* render_target = nullptr;
    std::vector<uint8_t> grey_scratch;  // 640 x 480 bytes, effects' scratch

    ClockState clock;
    // The frame clock the timeline reads: the platform's own clock, made at
    // the first timeline frame when the run has not set it.
    std::unique_ptr<sync::ClockSource> frame_clock;
    sync::SyncStatus sync;  // the followed source, for the overlay
    MidiQueue midi_queue;
    ControlMap controls;             // --map: rules for MIDI and OSC messages (empty: none)
    ControlMap learned;              // rules made by MIDI learn while the show runs (engine thread)
    SoundHearing sound;              // the map's sound rules at work (idle without any)
    Cc14Pairs cc14_pairs;            // halves of 14-bit controller pairs seen so far
    ControllerEcho controller_echo;  // --live: values sent back to the controller (none: off)
    FeedbackState feedback;          // --osc-out: what the show sends to a control surface
    LiveState live;  // live sources: window keys and mouse, OSC (idle in a plain run)
    Rng rng;

    Pack pack;
    Sequence sequence;
    VariablesState variables;
    // The frei0r plugins installed, found when the show loads; declared before
    // the mixer, whose plugin instances it outlives.
    Frei0rCatalog plugins;
    // The run's video clips (the clips feature offers them), or null; the
    // clip row's per-show data in the mixer holds it.
    std::unique_ptr<ClipShelf> clips;
    // When the frame being made should be done (CLOCK_MONOTONIC us): set for
    // a frame presented on a real clock, 0 otherwise (FrameContext).
    int64_t frame_deadline_us = 0;
    // The show time of the score entry being applied (its own, not the
    // frame's), or -1 between entries (MixerFrames::event_time).
    int32_t event_time = -1;
    MixerContext mixer;
    ImageCache images;  // the effects' pictures, read once per show
    Image splash;
};

// Allocates the frame buffer, the two scratch frames and the grey scratch
// (zero-filled) and points the render target at the frame buffer.
void allocate_frames(Engine& engine);

// What the mixer draws with now: the render target, scratch frame 0 and the
// grey scratch, the generator and the show time.
MixerFrames mixer_frames(Engine& engine);
// What the effects load with: the pack, the load status and the image cache.
LoadContext effect_load_context(Engine& engine);

}  // namespace quild
