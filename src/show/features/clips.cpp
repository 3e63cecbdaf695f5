// Video clips on the decks ("effect,down,clip.loop.mp4"), decoded by
// ffmpeg's libraries (media/clip/). The feature offers every run its clip
// shelf (clip_shelf.h), so that a score or a live event can put a clip on a
// deck at any moment; `--check` opens the score's clips (clip_check.h).
//
// --clip-log FILE writes, for every presented frame, one line per deck that
// drew a clip in it: `SHOW_MS DECK CLIP FRAME shown|late` (late: the frame
// was not decoded by its deadline and the one before it showed).
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "events/argument.h"
#include "events/sequence.h"
#include "resources/clip/clip_slot.h"
#include "show/engine.h"
#include "show/feature.h"
#include "show/features/clip_check.h"
#include "show/features/clip_shelf.h"
#include "show/option_values.h"

namespace quild {
namespace {

using S = RunSettings;
using V = std::string_view;

const OptionRow kOptions[] = {
    {"--clip-log", nullptr, "FILE",
     "write SHOW_MS DECK CLIP FRAME shown|late for each clip frame a\n"
     "presented frame shows",
     [](S& s, V v) { return set_text(s.clip_log, v); }},
};

class ClipLogRun final : public FeatureRun {
  public:
    ClipLogRun(const MediaClipShelf& shelf, std::FILE* file) : shelf_(shelf), file_(file) {}
    ~ClipLogRun() override { finish(false); }
    bool finish(bool) override {
        if (file_ != nullptr) std::fclose(file_);
        file_ = nullptr;
        return true;
    }
    void after_frame(const PresentedFrame& frame) override {
        for (int32_t deck = 0; deck < 2; ++deck) {
            const MediaClipShelf::Drawn& drawn = shelf_.drawn(deck);
            if (drawn.show_time != frame.show_ms || drawn.name == nullptr) continue;
            std::fprintf(file_, "%d %s %s %lld %s\n", frame.show_ms, deck == 0 ? "down" : "up",
                         drawn.name->c_str(), static_cast<long long>(drawn.frame),
                         drawn.late ? "late" : "shown");
        }
    }

  private:
    const MediaClipShelf& shelf_;
    std::FILE* file_;
};

// A browser decodes video its own way, not frame for frame as libavcodec
// does here, so a page would show other frames than the show.
std::string refuse_web(const Sequence& score) {
    for (const SequenceEntry* e = &score.first; e != score.end; e = e->next) {
        if (std::strcmp(e->name, "effect") != 0) continue;
        const ArgumentFields f =
            split_argument(std::string_view(e->argument, strnlen(e->argument, sizeof e->argument)));
        if (is_clip_name(f.second))
            return "the score puts the video clip " + std::string(f.second) +
                   " on a deck; a browser cannot decode it frame for frame as quild does, so a "
                   "show with clips has no web page (render it to a video instead: --render)";
    }
    return {};
}

void offer(Engine& engine, const RunSettings&, RunKind) {
    engine.clips = std::make_unique<MediaClipShelf>(engine);
}

std::unique_ptr<FeatureRun> start(FeatureStart& start, std::string& error) {
    if (!start.engine.clips) {
        error = "--clip-log: the run has no clip shelf";
        return nullptr;
    }
    const std::string& path = start.settings.clip_log;
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return nullptr;
    }
    return std::make_unique<ClipLogRun>(static_cast<const MediaClipShelf&>(*start.engine.clips),
                                        file);
}

}  // namespace

extern const Feature feature_clips = {
    "clips", kOptions,    {},    [](const S& s) { return !s.clip_log.empty(); },
    start,   check_clips, offer, refuse_web};

}  // namespace quild
