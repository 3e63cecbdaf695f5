// The run of a show, in a fixed order:
//   display set-up -> start (frames, pack directory, score, start / end times)
//   -> splash loop (one frame: the start-up image) -> init (effects, mixer
//   buffers, mixer state, input record, MIDI queue) -> MIDI devices and the
//   soundtrack -> main loop (one frame per timer message) -> shutdown.
// A load failure is reported after its phase as one "quild: ..." line with
// exit status 1; nothing further runs.
#include "shell/run.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "core/whole_file.h"
#include "effects/effects.h"
#include "events/midi_queue.h"
#include "events/sequence.h"
#include "mixer/mixer.h"
#include "resources/pack.h"
#include "shell/rehearsal.h"
#include "shell/seek.h"
#include "shell/shell.h"
#include "shell/stop_signal.h"
#include "shell/sync_follow.h"
#include "show/engine.h"
#include "show/feature.h"

namespace quild {

namespace {

constexpr uint32_t kMaxMidiDevices = 16;
constexpr uint32_t kAudioFrequency = 44100;

struct MidiDevices {
    uint32_t count = 0;
    bool opened[kMaxMidiDevices] = {};
    bool started = false;
};

struct Loop {
    Engine& engine;
    platform::Platform& platform;
    uint64_t max_frames;
    uint64_t frames = 0;
    bool quit_received = false;

    bool fetch(platform::Message& msg) {
        if (platform.clock().get_message(msg)) return true;
        quit_received = true;
        return false;
    }

    // True for the frame timer's messages.
    static bool is_frame(const platform::Message& msg) {
        return msg.kind == platform::MessageKind::Timer && msg.param == platform::kFrameTimerId;
    }

    void dispatch(const platform::Message& msg) {
        window_proc(engine, platform, msg);
        const bool frame = is_frame(msg);
        if (frame && max_frames != 0 && ++frames >= max_frames) engine.quit_state = kQuitRequested;
        if (stop_signal() != 0) engine.quit_state = kQuitRequested;
    }
};

// The run ended at the end time (not by Escape or the window closing).
bool at_end(const Engine& engine) {
    const ClockState& clock = engine.clock;
    return clock.started && clock.end_time != -1 && clock.show_time >= clock.end_time;
}

int report_load_failure(const Engine& engine) {
    const std::string& error = engine.status.first_error;
    std::fprintf(stderr, "quild: %s\n", error.empty() ? "loading failed" : error.c_str());
    return 1;
}

// A score from a file (a recorded performance played back) instead of the pack's.
void load_score_file(Engine& engine, const std::string& path) {
    std::string text;
    if (!read_whole_file(path, text)) {
        set_load_failed(engine.status, "cannot read score " + path);
        return;
    }
    load_sequence_text(engine.sequence, text);
}

// False when the pack's directory could not be read (nothing else can be).
// `score_file`, when given, is played instead of the pack's score.
bool start_show(Engine& engine, const std::string& score_file) {
    engine.pitch_pixels = engine.surface_pitch >> 2;
    allocate_frames(engine);
    const bool had_failed = engine.status.load_failed;
    pack_read_directory(engine.pack, engine.status);
    const bool directory_read = had_failed || !engine.status.load_failed;
    if (score_file.empty()) {
        load_sequence(engine.sequence, engine.pack, engine.status, "quild\\run.txt");
    } else {
        load_score_file(engine, score_file);
    }

    int32_t start = find_event_time(engine.sequence, "start");
    engine.clock.start_offset = start == -1 ? 0 : start;
    // Playback begins at the "start" entry: everything up to it never fires.
    if (engine.clock.start_offset > 0) skip_until(engine.sequence, engine.clock.start_offset);
    engine.clock.end_time = find_event_time(engine.sequence, "end");
    return directory_read;
}

void init_show(Engine& engine) {
    // An engine that brings no effect table of its own plays the default one,
    // video clips, and the frei0r sources where plugins are installed.
    engine.plugins = find_frei0r_plugins();
    engine.mixer.plugins = &engine.plugins;
    if (engine.mixer.effects.empty()) {
        engine.mixer.effects = default_effect_table();
        engine.mixer.effects.push_back(clip_effect_row());
        if (!engine.plugins.plugins.empty()) engine.mixer.effects.push_back(frei0r_effect_row());
    }
    load_effects(engine.mixer, effect_load_context(engine), mixer_frames(engine));
    init_mixer_buffers(engine.mixer);
    reset_mixer_state(engine.mixer);
    engine.mixer.input = InputRecord{};
    clear_midi_queue(engine.midi_queue);
}

}  // namespace

void load_show(Engine& engine, const std::string& score_file) {
    if (start_show(engine, score_file)) init_show(engine);
}

namespace {

void open_midi(Engine& engine, platform::Platform& platform, MidiDevices& midi) {
    midi.count = platform.midi().input_count();
    if (midi.count == 0) return;
    // The device table holds 16; further devices stay closed.
    uint32_t held = std::min(midi.count, kMaxMidiDevices);
    for (uint32_t i = 0; i < held; ++i) {
        midi.opened[i] = platform.midi().open_input(i, midi_input_callback, &engine.midi_queue);
    }
    for (uint32_t i = 0; i < held; ++i) {
        if (midi.opened[i]) platform.midi().start_input(i);
    }
    midi.started = true;
}

void close_midi(platform::Platform& platform, MidiDevices& midi) {
    if (!midi.started || midi.count < 1) return;
    for (uint32_t i = 0; i < kMaxMidiDevices; ++i) {
        if (!midi.opened[i]) continue;
        platform.midi().stop_input(i);
        platform.midi().reset_input(i);
        platform.midi().close_input(i);
        midi.opened[i] = false;
    }
    midi.started = false;
}

// Where the soundtrack starts: the "start" time in bytes of decoded audio
// (176,400 per second), computed in single precision and truncated.
uint32_t soundtrack_position(int32_t start_offset) {
    float bytes = float(start_offset) * 0.001f;
    bytes = bytes * 176400.0f;
    if (!(bytes > 0.0f)) return 0;
    if (bytes >= 2147483647.0f) return 2147483647u;
    return uint32_t(int32_t(bytes));
}

bool start_soundtrack(platform::Platform& platform, const ShowOptions& options, int32_t show_time) {
    if (!platform.audio().init(kAudioFrequency)) {
        platform.audio().free();
        std::fprintf(stderr, "quild: cannot initialise the audio output\n");
        return false;
    }
    if (!platform.audio().open_stream(options.soundtrack)) {
        std::fprintf(stderr, "quild: warning: cannot play %s; the show runs silent\n",
                     options.soundtrack.c_str());
    }
    platform.audio().start();
    platform.audio().play();
    platform.audio().set_position(soundtrack_position(show_time));
    return true;
}

// Follows the time source before a frame; a seek takes the soundtrack along.
// True when the show moved.
bool follow_and_place_sound(Engine& engine, platform::Platform& platform, SyncFollow& follow,
                            SeekCache& cache) {
    const int32_t moved_to = follow_source(engine, platform, follow, cache);
    if (moved_to >= 0) platform.audio().set_position(soundtrack_position(moved_to));
    return moved_to >= 0;
}

// Tells the run's features of the timeline frame just presented. Returns
// whether a move is still to be told (the clock has not started yet).
bool tell_features(const Engine& engine, const ShowOptions& options, bool moved) {
    const ClockState& clock = engine.clock;
    if (!clock.started) return moved;
    if (options.features.empty()) return false;
    PresentedFrame frame;
    frame.pixels = engine.frame_buffer.data();
    frame.show_ms = clock.show_time;
    frame.clock_ms = clock.clock_base + uint32_t(clock.show_time - clock.start_offset);
    frame.at_us = sync::monotonic_us();
    frame.jumped = moved;
    for (FeatureRun* feature : options.features) feature->after_frame(frame);
    return false;
}

// "1:02.345" for messages about show times.
std::string clock_text(int32_t ms) {
    char text[32];
    std::snprintf(text, sizeof text, "%d:%02d.%03d", ms / 60000, ms / 1000 % 60, ms % 1000);
    return text;
}

// Applies --start and --end: brings the end forward and moves the show to the
// start time. A looping show keeps its state from before the seek (with the
// end it loops at) to begin each cycle with. False (with a message) when the
// times do not fit the show.
bool place_timeline(Engine& engine, platform::Platform& platform, const ShowOptions& options,
                    SeekCache& cache, int32_t& first_show_time) {
    ClockState& clock = engine.clock;
    first_show_time = clock.start_offset;
    const int32_t end = clock.end_time;
    if (options.start_time > clock.start_offset && end != -1 && options.start_time > end) {
        std::fprintf(stderr, "quild: the start time %s is after the end of the show (%s)\n",
                     clock_text(options.start_time).c_str(), clock_text(end).c_str());
        return false;
    }
    if (options.stop_time >= 0) {
        if (options.stop_time <= std::max(options.start_time, clock.start_offset)) {
            std::fprintf(stderr, "quild: the end time %s is not after the start time\n",
                         clock_text(options.stop_time).c_str());
            return false;
        }
        if (end == -1 || options.stop_time < end) clock.end_time = options.stop_time;
    }
    if (options.loop) keep_start_point(engine, cache);
    // Only a start time that was asked for moves the show: a score whose "start"
    // entry lies before 0 would otherwise be replayed from there to -1.
    if (options.start_time >= 0 && options.start_time > clock.start_offset) {
        const SeekReport report = seek_show(engine, platform, options.start_time, &cache);
        if (!report.ok) {
            std::fprintf(stderr, "quild: cannot move the show to %s\n",
                         clock_text(options.start_time).c_str());
            return false;
        }
        if (!cache.error.empty())
            std::fprintf(stderr, "quild: warning: seek snapshots not kept: %s\n",
                         cache.error.c_str());
        first_show_time = report.next_show_time;
    }
    return true;
}

}  // namespace

int run_show(Engine& engine, platform::Platform& platform, const ShowOptions& options) {
    engine.platform = &platform;
    engine.frame_clock = std::make_unique<sync::ClockSource>(platform.clock());
    if (setup_display(engine, platform, options.preferred_depth) != 0) return 1;

    start_show(engine, options.score_file);
    if (engine.status.load_failed) return report_load_failure(engine);

    Loop loop{engine, platform, options.max_frames};
    platform::Message msg;
    // The first timer message draws the start-up image; the message fetched
    // after it is dropped.
    bool more = loop.fetch(msg);
    while (more && engine.splash_pending) {
        loop.dispatch(msg);
        more = loop.fetch(msg);
    }

    init_show(engine);
    if (engine.status.load_failed) return report_load_failure(engine);

    SeekCache cache;
    cache.directory = options.seek_store;
    if (cache.directory.empty() && options.seek_store_fps > 0)
        cache.directory = seek_store_directory(engine.pack.path, options.seek_store_fps);
    std::unique_ptr<Rehearsal> rehearsal;
    if (options.rehearse) {
        rehearsal = std::make_unique<Rehearsal>();
        rehearsal->cache = &cache;
        if (!options.loop) keep_start_point(engine, cache);
    }
    SyncFollow follow;
    follow.source = options.sync_source;
    follow.lead = options.sync_lead;
    follow.offset_ms = options.sync_offset_ms;
    // A followed source can move the show back: keep the start to seek from.
    if (follow.source != nullptr && !cache.has_start) keep_start_point(engine, cache);
    int32_t first_show_time = 0;
    if (!place_timeline(engine, platform, options, cache, first_show_time)) return 1;
    tell_show_length(engine, follow);
    // From here frames follow a real clock's own times, not the seek's grid.
    if (platform.clock().virtual_fps() == 0) cache.history_on_grid = false;
    engine.rehearsal = rehearsal.get();

    MidiDevices midi;
    open_midi(engine, platform, midi);
    if (!start_soundtrack(platform, options, first_show_time)) {
        close_midi(platform, midi);
        return 1;
    }

    // The show moved since the timecode was last sent: its start counts.
    bool moved = true;
    // The window is already gone when the splash loop saw the quit message.
    if (!loop.quit_received) {
        more = loop.fetch(msg);
        while (more) {
            if (engine.quit_state == kQuitRequested) {
                if (!options.loop || !at_end(engine)) break;
                // Looping: the show begins again, soundtrack and all.
                if (!restart_show(engine, cache)) {
                    std::fprintf(stderr, "quild: cannot start the show again\n");
                    break;
                }
                platform.audio().set_position(soundtrack_position(engine.clock.start_offset));
                moved = true;
            }
            // A real clock's frame follows the source as it reads when the
            // frame comes; a virtual clock knows its next frame's time, and
            // follows between frames so that a seek lands on that frame.
            const bool frame = Loop::is_frame(msg);
            const bool virtual_clock = platform.clock().virtual_fps() > 0;
            if (frame && !virtual_clock)
                moved |= follow_and_place_sound(engine, platform, follow, cache);
            loop.dispatch(msg);
            if (frame) moved = tell_features(engine, options, moved);
            if (frame && virtual_clock)
                moved |= follow_and_place_sound(engine, platform, follow, cache);
            if (rehearsal) {
                const int32_t moved_to = rehearse(engine, platform, *rehearsal);
                if (moved_to >= 0) platform.audio().set_position(soundtrack_position(moved_to));
                moved |= moved_to >= 0;
            }
            more = loop.fetch(msg);
        }
    }

    engine.rehearsal = nullptr;
    platform.audio().free();
    close_midi(platform, midi);
    return 0;
}

}  // namespace quild
