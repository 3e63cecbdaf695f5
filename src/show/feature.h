// A feature of a run: a piece that joins the show to the world around it
// (OSC, a controller map, Link, LTC, MIDI timecode, timecode outs, the
// recorder, the sync log, dumped frames, video clips), registered in the
// feature table the show builder reads.
//
// A feature is one file in show/features/ holding one entry:
//
//     extern const Feature feature_NAME = {"NAME", kOptions, kRules, wanted, start};
//
// with the command-line options it reads (rows of its own, parsed into
// RunSettings), the combinations it refuses, whether a run wants it, and how
// it starts. A started feature (a FeatureRun) may attach to the platform once
// it opens, hears of every presented timeline frame, and finishes after the
// run. The build lists the features it has (show/feature_list.cpp.in): one
// that needs a library the machine lacks simply has no entry.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/message.h"
#include "show/option_row.h"
#include "show/run_settings.h"
#include "show/show_options.h"

namespace quild {

struct Engine;
struct Sequence;

// A presented timeline frame, as the features hear of it.
struct PresentedFrame {
    const uint32_t* pixels = nullptr;  // the picture: 640 x 480 pixels 0x00RRGGBB, no overlay
    int32_t show_ms = 0;               // its show time
    uint32_t clock_ms = 0;             // the frame clock's reading that made it
    int64_t at_us = 0;                 // when it was presented (CLOCK_MONOTONIC)
    // When its show time was read (CLOCK_MONOTONIC): the moment playback's
    // sound plays that show time; the picture follows it by the time the
    // frame took to draw and present.
    int64_t begun_us = 0;
    // The show moved since the frame before (its start, a seek, a loop, a
    // jump of the followed source, a rehearsal key).
    bool jumped = false;
};

// A picture as the display is about to show it: the frame tick (and the
// overlay, when it is shown) has drawn it into the back buffer, which is
// still locked. The start-up image's frame too.
struct ShownPicture {
    const uint32_t* frame = nullptr;   // the show's 640 x 480 picture, 0x00RRGGBB, no overlay
    const uint8_t* surface = nullptr;  // the back buffer, in the display's depth
    int32_t pitch = 0;                 // bytes from one row of `surface` to the next
    int32_t display_mode = 0;          // 0: 32 bits, 1: 24, 2: 16
    bool overlay = false;              // `surface` holds the performer's overlay
};

// A feature started for one run.
class FeatureRun {
  public:
    virtual ~FeatureRun() = default;
    // Once the platform has opened, before the show starts. False with
    // `error` ends the run before it begins.
    virtual bool attach(platform::Platform& /*platform*/, std::string& /*error*/) { return true; }
    // After every presented timeline frame, on the engine thread. Allocates
    // nothing and never waits long.
    virtual void after_frame(const PresentedFrame& /*frame*/) {}
    // Inside every timeline frame, presented or replayed (a seek, a loop's
    // new start, a render), after the MIDI and live drains and before the
    // due score entries: where a feature turns what it hears into events.
    // What it does may depend only on the show time and the show state
    // (which snapshots restore), except that a presented frame (`presented`)
    // may also take live input, which it records. Allocates nothing.
    virtual void in_frame(Engine& /*engine*/, bool /*presented*/) {}
    // Before every flip of the display, on the engine thread: what the
    // feature shows of the picture on the display (outputs of their own, see
    // platform/output_window.h). Allocates nothing.
    virtual void present(platform::Display& /*display*/, const ShownPicture& /*picture*/) {}
    // A key or mouse message of the display, before the show's own handling
    // (Escape included). True when the feature took it: the show never sees
    // it. It may rewrite the message for the show (a pointer's place).
    virtual bool message(platform::Message& /*msg*/) { return false; }
    // An OSC message (--osc) to an address under /quild/ that the show's
    // own addresses are not, with its arguments, all numbers. On the OSC
    // receiver's thread: it only queues. True when the feature took it.
    virtual bool osc(const char* /*path*/, std::span<const float> /*values*/) { return false; }
    // After the run; `completed`: it has ended well so far. False when what
    // the feature keeps cannot be kept (it has said why on stderr): the run
    // then fails.
    virtual bool finish(bool /*completed*/) { return true; }
};

// What a feature may set up as it starts, before the platform opens.
struct FeatureStart {
    Engine& engine;
    const RunSettings& settings;
    RunKind kind;
    ShowOptions& show;
    platform::BackendSettings& backend;
    // Frames of an off-screen display also go to `sink` (not owned; it
    // must outlive the run), after the sinks added before it.
    std::vector<platform::FrameSink*>& sinks;
};

// What `--check` reports of a feature's own input.
struct CheckReport {
    std::vector<std::string> problems;  // one line each, "WHERE: what is wrong"
    std::vector<std::string> summary;   // lines for the summary of a show without problems
    void add(std::string line);         // a problem, once
};

struct Feature {
    const char* name;
    std::span<const OptionRow> options;  // the options it reads, in the order the help lists them
    std::span<const OptionRule> rules;   // combinations of options it refuses
    // True when a run with `settings` uses the feature.
    bool (*wanted)(const RunSettings& settings);
    // Starts it for the run; null with `error` (lines that say what to do)
    // when it cannot, which ends the run before anything opens.
    std::unique_ptr<FeatureRun> (*start)(FeatureStart& start, std::string& error);
    // --check: the problems of what the feature reads, and summary lines.
    // Null: it has nothing to check.
    void (*check)(Engine& engine, const RunSettings& settings, CheckReport& report) = nullptr;
    // Puts something at the show's disposal in every run of a build that has
    // the feature, whether or not the run wants it, before the show loads:
    // what a score or a live event may call on at any moment (the clips
    // feature's decoders). It must cost nothing until the show uses it. A
    // feature that offers also gets its `check` under --check. Null: it
    // offers nothing.
    void (*offer)(Engine& engine, const RunSettings& settings, RunKind kind) = nullptr;
    // --export-web: why a browser cannot play `score` as this build plays it
    // (one line for the user), or "" when it can. Null: never in the way.
    std::string (*refuse_web)(const Sequence& score) = nullptr;
};

// A feature the build left out, for the help text and for the error about
// one of its options: its name and what to install.
struct AbsentFeature {
    const char* name;
    const char* needs;
};

// Written by the build: the features it has, in the order the help lists
// their options, and the ones it left out.
std::span<const Feature* const> built_in_features();
std::span<const AbsentFeature> absent_features();

}  // namespace quild
