// --pipewire [NAME]: the presented picture, without the overlay, as a
// PipeWire video source node ("quild" unless named; Video/Source, BGRx at the
// show's size and rate), each buffer stamped with the picture's presentation
// time. Without a PipeWire daemon the run says so in one line and plays on.
//
// With --outputs FILE --output NAME the node publishes that output's picture
// instead, at the output's size, as its window shows it: the outputs feature
// hands it over as it draws it (show/output_tap.h), and it goes out stamped
// with the presentation time of the frame it shows. The output's size is
// read from the file when the node opens, so an output full screen at its
// monitor's own size is refused: the file must give its size.
#include <algorithm>
#include <cstdio>

#include "core/frame.h"
#include "output/named_output.h"
#include "platform/pipewire/video_source.h"
#include "show/engine.h"
#include "show/feature.h"
#include "show/option_values.h"
#include "show/output_tap.h"

namespace quild {
namespace {

using S = RunSettings;
using V = std::string_view;

constexpr const char* kDefaultNode = "quild";
constexpr int32_t kFrameTimerFps = 100;  // a played show's frames without --fps

const OptionRow kOptions[] = {
    {"--pipewire", nullptr, "[NAME]",
     "publish the picture (with --output, that output's) as the PipeWire\n"
     "video source NAME (default quild) for OBS, a browser or a video mixer",
     [](S& s, V v) { return set_text(s.pipewire_node, v.empty() ? V(kDefaultNode) : v); }},
};

const OptionRule kRules[] = {
    {[](const S& s) { return !s.pipewire_node.empty() && !s.render_file.empty(); },
     "--pipewire publishes a live show; a render writes a file: use one of them"},
};

class PipeWireRun final : public FeatureRun, public OutputTap {
  public:
    // `engine` set: the run publishes the output --output names, whose
    // pictures come through the engine's output taps.
    PipeWireRun(std::unique_ptr<platform::VideoSource> source, std::string node, SenderNote* note,
                Engine* engine, int32_t width, int32_t height)
        : source_(std::move(source)),
          node_(std::move(node)),
          note_(note),
          engine_(engine),
          width_(width),
          height_(height) {
        if (engine_ != nullptr) engine_->output_taps.push_back(this);
    }
    ~PipeWireRun() override {
        if (engine_ != nullptr) std::erase(engine_->output_taps, static_cast<OutputTap*>(this));
    }

    // The output's picture, before the flip: kept in the source's own
    // buffer until the frame's presentation time is known.
    void output_drawn(const platform::OutputPicture& picture) override {
        if (source_ == nullptr || picture.width != width_ || picture.height != height_) return;
        source_->write(picture.pixels, picture.pitch);
    }

    void after_frame(const PresentedFrame& frame) override {
        if (source_ == nullptr) return;
        if (engine_ != nullptr) {
            source_->send(frame.at_us);  // the output's picture of this frame, if it was drawn
        } else {
            source_->offer(frame.pixels, frame.at_us);
        }
        if (note_ == nullptr) return;
        const platform::VideoSourceCounts c = source_->counts();
        note_->sent.store(c.sent, std::memory_order_relaxed);
        note_->dropped.store(c.dropped + c.replaced, std::memory_order_relaxed);
        note_->state.store(c.streaming ? "" : "no consumer", std::memory_order_relaxed);
    }

    bool finish(bool) override {
        if (source_ == nullptr) return true;
        const platform::VideoSourceCounts c = source_->counts();
        std::fprintf(stderr,
                     "quild: PipeWire node %s: %llu pictures sent, %llu overtaken, %llu dropped "
                     "(no free buffer)\n",
                     node_.c_str(), static_cast<unsigned long long>(c.sent),
                     static_cast<unsigned long long>(c.replaced),
                     static_cast<unsigned long long>(c.dropped));
        source_.reset();
        return true;
    }

  private:
    std::unique_ptr<platform::VideoSource> source_;
    std::string node_;
    SenderNote* note_;
    Engine* engine_;  // the output's pictures come through its taps; null: the show's picture
    int32_t width_;
    int32_t height_;
};

std::unique_ptr<PipeWireRun> idle_run() {
    return std::make_unique<PipeWireRun>(nullptr, "", nullptr, nullptr, 0, 0);
}

std::unique_ptr<FeatureRun> start(FeatureStart& start, std::string& error) {
    const RunSettings& s = start.settings;
    // Only a played show is published.
    if (start.kind != RunKind::Play) return idle_run();
    platform::VideoSourceSettings video;
    video.node_name = s.pipewire_node;
    // The show's frame rate: --fps, or the real clock's frame timer.
    video.fps = s.fps > 0 ? s.fps : kFrameTimerFps;
    // The presented picture's size, or the named output's own.
    video.width = kFrameWidth;
    video.height = kFrameHeight;
    const bool output = !s.output_name.empty();
    if (output) {
        std::vector<std::string> problems;
        if (!output::named_output_size(s.outputs_file, "--output", s.output_name, video.width,
                                       video.height, problems)) {
            for (const std::string& line : problems) error += (error.empty() ? "" : "\n") + line;
            return nullptr;
        }
    }
    std::string reason;
    std::unique_ptr<platform::VideoSource> source = platform::VideoSource::open(video, reason);
    if (source == nullptr) {
        std::fprintf(stderr, "quild: warning: --pipewire: %s; the show plays without it\n",
                     reason.c_str());
        return idle_run();
    }
    return std::make_unique<PipeWireRun>(
        std::move(source), s.pipewire_node, claim_sender_note(start.engine.live, "pipewire"),
        output ? &start.engine : nullptr, video.width, video.height);
}

}  // namespace

extern const Feature feature_pipewire = {
    "pipewire", kOptions, kRules, [](const S& s) { return !s.pipewire_node.empty(); }, start};

}  // namespace quild
