// --listen SOURCE: the show hears music, and the controller map's sound rules
// (`sound onset -> fader,strobo`) turn its level, bands, onsets, beats and
// tempo into events.
//
// - soundtrack (the default when the map has sound rules): the show's own
//   soundtrack, analysed ahead of the show from its decoded samples, so a
//   frame hears what lies under its show time in playback, headless, after
//   --start, a seek or a loop, and in a render alike. Its events are not
//   recorded: a replay hears them again.
// - DEVICE: an audio input (SDL capture, "default" for the system's own),
//   heard in presented frames only; its events are recorded like a
//   controller's, so a replay needs no input.
// - none: the sound rules hear nothing.
//
// Built where libaubio is.
#include <cstdio>
#include <memory>

#include "core/content_hash.h"
#include "core/whole_file.h"
#include "events/control_map.h"
#include "media/listen/live_listening.h"
#include "media/listen/soundtrack_listening.h"
#include "media/soundtrack_probe.h"
#include "platform/backend.h"
#include "show/engine.h"
#include "show/feature.h"
#include "show/option_values.h"
#include "show/sound_in.h"

namespace quild {
namespace {

using S = RunSettings;
using V = std::string_view;

constexpr const char* kSoundtrack = "soundtrack";
constexpr const char* kNone = "none";
constexpr size_t kReadingsAFrame = 64;  // live blocks taken at a time (0.34 s)

const OptionRow kOptions[] = {
    {"--listen", nullptr, "SOURCE",
     "what the map's sound rules hear: soundtrack (the default with\n"
     "sound rules), an audio input device (\"default\": the system's\n"
     "own; its events are recorded) or none",
     [](S& s, V v) { return set_text(s.listen, v); }},
    {"--onset-threshold", nullptr, "X",
     "how readily sound onsets fire: 0.05 (many) to 2 (few); default 0.3",
     [](S& s, V v) {
         s.onset_threshold_given = true;
         return parse_number<double>(v, s.onset_threshold, 0.05, 2.0);
     },
     "write a number from 0.05 to 2, e.g. 0.3"},
};

bool hears_device(const S& s) {
    return !s.listen.empty() && s.listen != kSoundtrack && s.listen != kNone;
}

const OptionRule kRules[] = {
    {[](const S& s) { return !s.render_file.empty() && hears_device(s); },
     "a render hears its soundtrack: --listen takes soundtrack or none there"},
    {[](const S& s) { return !s.export_web.empty() && !s.listen.empty(); },
     "--export-web plays nothing; it takes no --listen"},
};

// The map's rules listen to sound.
bool map_listens(const std::string& path) {
    std::string text;
    if (path.empty() || !read_whole_file(path, text)) return false;
    ControlMap map;
    std::vector<ControlMapError> errors;
    parse_control_map(text, map, errors);
    return map.claims_sound;
}

bool wanted(const S& s) {
    if (s.listen == kNone) return false;
    return !s.listen.empty() || map_listens(s.map_file);
}

// What decides the frames besides the pack and the build: the map's rules,
// the soundtrack they hear and how readily onsets fire. Seek snapshots on
// disk are kept apart for each.
uint64_t hearing_key(const RunSettings& settings) {
    ContentHash key;
    std::vector<uint8_t> bytes;
    if (read_whole_file(settings.map_file, bytes)) key.add_words(bytes.data(), bytes.size());
    key.add_word(bytes.size());
    bytes.clear();
    if (read_whole_file(soundtrack_path(settings), bytes))
        key.add_words(bytes.data(), bytes.size());
    key.add_word(bytes.size());
    key.add_word(uint64_t(settings.onset_threshold * 1e6));
    return key.value;
}

class SoundtrackRun final : public FeatureRun {
  public:
    media::SoundtrackListening listening;

    void in_frame(Engine& engine, bool) override {
        SoundHearing& hearing = engine.sound;
        const int64_t by = media::SoundtrackListening::blocks_by(engine.clock.show_time);
        // The first frame hears the block it stands on, no more.
        if (hearing.next_block < 0) hearing.next_block = std::max<int64_t>(0, by - 1);
        for (; hearing.next_block < by; ++hearing.next_block)
            hear_reading(engine, listening.reading(hearing.next_block),
                         media::SoundtrackListening::block_seconds());
        apply_sound_events(engine, false);
    }
};

class LiveRun final : public FeatureRun {
  public:
    explicit LiveRun(std::unique_ptr<platform::AudioCapture> capture, float threshold)
        : listening(std::move(capture), threshold) {}

    void in_frame(Engine& engine, bool presented) override {
        // A replayed frame hears nothing: what the input made then is in the score.
        if (!presented) return;
        for (;;) {
            const size_t heard = listening.hear(readings_, kReadingsAFrame);
            for (size_t i = 0; i < heard; ++i)
                hear_reading(engine, readings_[i], listening.block_seconds());
            if (heard < kReadingsAFrame) break;
        }
        apply_sound_events(engine, true);
    }

    media::LiveListening listening;

  private:
    SoundReading readings_[kReadingsAFrame];
};

std::unique_ptr<FeatureRun> start_soundtrack(FeatureStart& start) {
    const RunSettings& settings = start.settings;
    auto run = std::make_unique<SoundtrackRun>();
    std::string why;
    if (!run->listening.start(soundtrack_path(settings), float(settings.onset_threshold), why))
        std::fprintf(stderr, "quild: warning: cannot hear %s (%s); the sound rules hear silence\n",
                     soundtrack_path(settings).c_str(), why.c_str());
    start.show.seek_store_variant = hearing_key(settings);
    return run;
}

std::unique_ptr<FeatureRun> start_device(FeatureStart& start, std::string& error) {
    const RunSettings& settings = start.settings;
    for (const platform::Backend* backend : platform::built_in_backends()) {
        if (backend->open_capture == nullptr) continue;
        auto capture = backend->open_capture(settings.listen, media::kListenBlock, error);
        if (!capture) {
            error = "cannot listen to " + settings.listen + ": " + error +
                    "\n(--listen takes soundtrack, none, or an audio input SDL names; "
                    "\"default\" is the system's own)";
            return nullptr;
        }
        return std::make_unique<LiveRun>(std::move(capture), float(settings.onset_threshold));
    }
    error = "this build reads no audio input devices; --listen takes soundtrack or none";
    return nullptr;
}

std::unique_ptr<FeatureRun> start(FeatureStart& start, std::string& error) {
    // The map (started before) has read its rules into the engine.
    prepare_sound_rules(start.engine);
    if (hears_device(start.settings)) return start_device(start, error);
    return start_soundtrack(start);
}

void check(Engine& engine, const RunSettings& settings, CheckReport& report) {
    (void)engine;
    if (hears_device(settings)) {
        report.summary.push_back("sound: the map's sound rules hear the input " + settings.listen);
        return;
    }
    const media::SoundtrackProbe probe = media::probe_soundtrack(soundtrack_path(settings));
    if (!probe.playable) {
        report.add(soundtrack_path(settings) + ": the sound rules cannot hear it: " + probe.reason);
        return;
    }
    report.summary.push_back("sound: the map's sound rules hear " + soundtrack_path(settings));
}

}  // namespace

extern const Feature feature_listen = {"listen", kOptions, kRules, wanted, start, check};

}  // namespace quild
