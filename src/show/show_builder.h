// The one way to set up a run of a show, for every entry point (play,
// render, check, the web program, export).
//
// The builder reads the run's settings: it makes the engine with its pack,
// the shell's ShowOptions and the platform's BackendSettings, and starts
// every feature of the feature table that the settings want. The caller
// picks the backend, opens the platform through `open_platform`, runs the
// show (the shell's run_built_show does all three), and ends with
// `finish_show`, which finishes the features.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/headless/frame_sink.h"
#include "show/feature.h"
#include "show/run_settings.h"
#include "show/show_options.h"

namespace quild {

// Hands every frame to several sinks in turn; false when any refuses it.
class SinkFan final : public platform::FrameSink {
  public:
    std::vector<platform::FrameSink*> sinks;
    bool frame(const uint8_t* pixels, int32_t pitch, int32_t display_mode,
               uint64_t frame_index) override;
    bool picture(const uint32_t* pixels, int32_t width, int32_t height, int32_t pitch,
                 uint64_t frame_index) override;
};

// A run as the builder set it up. Members end in reverse order: the
// features first, then the platform, the sinks and last the engine.
struct ShowSetup {
    std::unique_ptr<Engine> engine;
    ShowOptions show;
    platform::BackendSettings backend;
    SinkFan sinks;  // the off-screen display's frame sinks, in the order added
    std::unique_ptr<platform::Platform> platform;  // once open_platform has made it
    std::vector<std::unique_ptr<FeatureRun>> features;
    std::vector<FeatureRun*> feature_list;  // the same, for ShowOptions::features

    ShowSetup();
    ~ShowSetup();
    ShowSetup(const ShowSetup&) = delete;
    ShowSetup& operator=(const ShowSetup&) = delete;
};

// The frame rate of a render: --fps, or 50.
int32_t render_fps(const RunSettings& settings);

// The features of the table a run with `settings` wants.
std::vector<const Feature*> wanted_features(const RunSettings& settings);

// Sets up a run of `kind`: the engine, its options, and each wanted feature
// started. `extra_sink` (not owned; may be null), for a render's encoder,
// takes the frames before any feature's sink. False with the lines of
// `error` when a feature cannot start; nothing is left open then.
bool build_show(const RunSettings& settings, RunKind kind, ShowSetup& setup, std::string& error,
                platform::FrameSink* extra_sink = nullptr);

// The backend a run plays on: the headless one when asked for (or for a
// render), otherwise the first one that can show the show to a person here.
// Null with `error` saying what to use instead.
const platform::Backend* choose_backend(const RunSettings& settings, std::string& error);

// Opens the run's platform on `backend` (into `setup.platform`) and
// attaches the features to it. False with `error` when a feature cannot
// attach.
bool open_platform(ShowSetup& setup, const platform::Backend& backend, std::string& error);

// After the run (or after a failed start, with status 1): finishes every
// feature, the last started first, and returns the run's final status: 1
// when the run or any feature failed.
int finish_show(ShowSetup& setup, int status);

// Prints each line of `lines` as "quild: LINE" on stderr; returns 1.
int report_error(const std::string& lines);

}  // namespace quild
