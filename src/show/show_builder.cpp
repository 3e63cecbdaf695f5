/*
 * Turns RunSettings into a show that can run. build_show fills the engine, ShowOptions and
 * BackendSettings, offers the settings to every feature in the table, then starts the wanted
 * features, which add their frame sinks. open_platform opens the backend and attaches the started
 * features in start order, and finish_show finishes them in reverse. SinkFan takes the backend's
 * single sink slot when more than one sink takes frames.
 */
#include "show/show_builder.h"

#include <cstdio>

#include "show/engine.h"

namespace quild {

namespace {

constexpr int32_t kRenderFps = 50;
constexpr int32_t kTimerFps = 100;  // the 10 ms frame timer of a real clock

// Frames of a seek snapshot belong to one frame rate: the virtual clock's,
// or the 10 ms timer of a real display (and of a headless run on the real
// clock).
int32_t snapshot_fps(const RunSettings& settings, RunKind kind) {
    if (kind == RunKind::Render) return render_fps(settings);
    // A headless run on the virtual clock uses its --fps. Every other run uses the 10 ms timer,
    // even with --fps: headless --realtime --fps 30 keeps its snapshots at 100.
    return settings.headless && !settings.realtime && settings.fps > 0 ? settings.fps : kTimerFps;
}

void set_show_options(const RunSettings& settings, RunKind kind, Engine& engine,
                      ShowOptions& show) {
    show.soundtrack = soundtrack_path(settings);
    show.preferred_depth = settings.depth;
    // A render counts its frames itself: timeline frames, where a run counts
    // every frame the display presents.
    if (kind != RunKind::Render) show.max_frames = settings.frames;
    show.start_time = settings.start_time;
    show.stop_time = settings.end_time;
    show.loop = settings.loop;
    show.score_file = settings.score_file;
    if (kind == RunKind::Play) {
        // Rehearsal keys in a window, unless a performance is being played or
        // recorded: a jump would throw away what was recorded after its target.
        show.rehearse = !settings.headless && !settings.live && settings.record_file.empty();
        engine.live.keys = settings.live;
        // The overlay is for a person at a display, never for dumped frames.
        engine.live.overlay_allowed = settings.live && !settings.headless;
    }
    // Snapshots are kept on disk per pack: a score from a file keeps none there.
    const bool follows = !settings.ltc_in.empty() || settings.mtc_in || settings.link;
    // Snapshots go to disk only when the cache is on, the score is the pack's own, and the run can
    // seek: a start past 0, rehearsal jumps, or following an outside time source.
    if (settings.seek_cache && settings.score_file.empty() &&
        (settings.start_time > 0 || show.rehearse || follows))
        show.seek_store_fps = snapshot_fps(settings, kind);
}

void set_backend_settings(const RunSettings& settings, RunKind kind,
                          platform::BackendSettings& backend) {
    backend.window = settings.window;
    backend.scale = settings.scale;
    backend.display = settings.display;
    backend.preferred_depth = settings.depth;
    // Controller values go back out on the virtual port's output.
    backend.virtual_midi_port = settings.live;
    backend.realtime = settings.realtime;
    // Outside a render, the backend keeps its own frame rate unless --fps is above 0.
    if (kind == RunKind::Render) {
        backend.fps = render_fps(settings);
    } else if (settings.fps > 0) {
        backend.fps = settings.fps;
    }
}

}  // namespace

bool SinkFan::frame(const uint8_t* pixels, int32_t pitch, int32_t display_mode,
                    uint64_t frame_index) {
    bool taken = true;
    for (platform::FrameSink* sink : sinks)
        taken = sink->frame(pixels, pitch, display_mode, frame_index) && taken;
    return taken;
}

bool SinkFan::picture(const uint32_t* pixels, int32_t width, int32_t height, int32_t pitch,
                      uint64_t frame_index) {
    bool taken = true;
    for (platform::FrameSink* sink : sinks)
        taken = sink->picture(pixels, width, height, pitch, frame_index) && taken;
    return taken;
}

ShowSetup::ShowSetup() = default;
ShowSetup::~ShowSetup() = default;

int32_t render_fps(const RunSettings& settings) {
    return settings.fps > 0 ? settings.fps : kRenderFps;
}

std::vector<const Feature*> wanted_features(const RunSettings& settings) {
    std::vector<const Feature*> wanted;
    for (const Feature* feature : built_in_features())
        if (feature->wanted(settings)) wanted.push_back(feature);
    return wanted;
}

bool build_show(const RunSettings& settings, RunKind kind, ShowSetup& setup, std::string& error,
                platform::FrameSink* extra_sink) {
    if (!setup.engine) setup.engine = std::make_unique<Engine>();
    Engine& engine = *setup.engine;
    engine.pack.path = pack_path(settings);
    set_show_options(settings, kind, engine, setup.show);
    set_backend_settings(settings, kind, setup.backend);
    if (extra_sink != nullptr) setup.sinks.sinks.push_back(extra_sink);
    // Every feature in the table is offered the engine and settings, whether the run wants it or
    // not, before any wanted feature starts.
    for (const Feature* feature : built_in_features())
        if (feature->offer != nullptr) feature->offer(engine, settings, kind);

    for (const Feature* feature : wanted_features(settings)) {
        FeatureStart start{engine, settings, kind, setup.show, setup.backend, setup.sinks.sinks};
        std::unique_ptr<FeatureRun> run = feature->start(start, error);
        // A failed start finishes the features started so far, last first, with a failing status.
        if (!run) {
            finish_show(setup, 1);
            return false;
        }
        setup.feature_list.push_back(run.get());
        setup.features.push_back(std::move(run));
    }
    // ShowOptions::features is a span over feature_list, so feature_list must not grow after this
    // point or the span would point at freed storage.
    setup.show.features = setup.feature_list;
    engine.features = setup.feature_list;
    // A single sink goes to the backend directly, and two or more go through the fan. With no
    // sinks, the backend's sink is left as it was.
    if (!setup.sinks.sinks.empty())
        setup.backend.sink =
            setup.sinks.sinks.size() == 1 ? setup.sinks.sinks.front() : &setup.sinks;
    return true;
}

const platform::Backend* choose_backend(const RunSettings& settings, std::string& error) {
    const auto backends = platform::built_in_backends();
    // Headless runs and renders never try an interactive backend. A null result here comes only
    // from a build without the headless one.
    if (settings.headless || !settings.render_file.empty()) {
        const platform::Backend* headless = platform::find_backend(backends, "headless");
        if (headless == nullptr) error = "built without the headless backend";
        return headless;
    }
    const platform::BackendChoice choice = platform::choose_interactive(backends);
    if (choice.backend == nullptr) {
        error = choice.reason != nullptr
                    ? std::string(choice.reason) +
                          "; use --headless (with --dump DIR) or --render FILE.mp4"
                    : "built without a display backend; use --headless or --render";
    }
    return choice.backend;
}

bool open_platform(ShowSetup& setup, const platform::Backend& backend, std::string& error) {
    setup.platform = backend.open(setup.backend);
    if (!setup.platform) {
        error = std::string("cannot open the ") + backend.name + " platform";
        return false;
    }
    // The first feature that fails to attach stops the loop, so later features stay unattached
    // while the platform stays open in the setup.
    for (const std::unique_ptr<FeatureRun>& run : setup.features)
        if (!run->attach(*setup.platform, error)) return false;
    return true;
}

int finish_show(ShowSetup& setup, int status) {
    for (auto run = setup.features.rbegin(); run != setup.features.rend(); ++run)
        if (!(*run)->finish(status == 0)) status = 1;
    return status;
}

int report_error(const std::string& lines) {
    size_t from = 0;
    // Each piece between newlines is printed on its own: "a\n\nb" prints "quild: a", "quild: " and
    // "quild: b", while a single trailing newline adds no empty line.
    while (from < lines.size()) {
        size_t end = lines.find('\n', from);
        if (end == std::string::npos) end = lines.size();
        std::fprintf(stderr, "quild: %.*s\n", int(end - from), lines.data() + from);
        from = end + 1;
    }
    if (lines.empty()) std::fputs("quild: the run could not start\n", stderr);
    return 1;
}

void CheckReport::add(std::string line) {
    // A line already listed is dropped, so each problem appears once, in the order it was first
    // added.
    for (const std::string& p : problems)
        if (p == line) return;
    problems.push_back(std::move(line));
}

}  // namespace quild
