// --pipewire [NAME]: the presented picture, without the overlay, as a
// PipeWire video source node ("quild" unless named; Video/Source, BGRx at the
// show's size and rate), each buffer stamped with the picture's presentation
// time. Without a PipeWire daemon the run says so in one line and plays on.
#include <cstdio>

#include "core/frame.h"
#include "platform/pipewire/video_source.h"
#include "show/engine.h"
#include "show/feature.h"
#include "show/option_values.h"

namespace quild {
namespace {

using S = RunSettings;
using V = std::string_view;

constexpr const char* kDefaultNode = "quild";
constexpr int32_t kFrameTimerFps = 100;  // a played show's frames without --fps

const OptionRow kOptions[] = {
    {"--pipewire", nullptr, "[NAME]",
     "publish the picture as the PipeWire video source NAME (default quild)\n"
     "for OBS, a browser or a video mixer",
     [](S& s, V v) { return set_text(s.pipewire_node, v.empty() ? V(kDefaultNode) : v); }},
};

const OptionRule kRules[] = {
    {[](const S& s) { return !s.pipewire_node.empty() && !s.render_file.empty(); },
     "--pipewire publishes a live show; a render writes a file: use one of them"},
};

class PipeWireRun final : public FeatureRun {
  public:
    PipeWireRun(std::unique_ptr<platform::VideoSource> source, std::string node, SenderNote* note)
        : source_(std::move(source)), node_(std::move(node)), note_(note) {}

    void after_frame(const PresentedFrame& frame) override {
        if (source_ == nullptr) return;
        source_->offer(frame.pixels, frame.at_us);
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
};

std::unique_ptr<FeatureRun> start(FeatureStart& start, std::string&) {
    const RunSettings& s = start.settings;
    // Only a played show is published.
    if (start.kind != RunKind::Play) return std::make_unique<PipeWireRun>(nullptr, "", nullptr);
    platform::VideoSourceSettings video;
    video.node_name = s.pipewire_node;
    // The show's frame rate: --fps, or the real clock's frame timer.
    video.fps = s.fps > 0 ? s.fps : kFrameTimerFps;
    // The presented picture's size. A picture of another size (an output of
    // its own) sets width and height here.
    video.width = kFrameWidth;
    video.height = kFrameHeight;
    std::string reason;
    std::unique_ptr<platform::VideoSource> source = platform::VideoSource::open(video, reason);
    if (source == nullptr) {
        std::fprintf(stderr, "quild: warning: --pipewire: %s; the show plays without it\n",
                     reason.c_str());
        return std::make_unique<PipeWireRun>(nullptr, "", nullptr);
    }
    return std::make_unique<PipeWireRun>(std::move(source), s.pipewire_node,
                                         claim_sender_note(start.engine.live, "pipewire"));
}

}  // namespace

extern const Feature feature_pipewire = {
    "pipewire", kOptions, kRules, [](const S& s) { return !s.pipewire_node.empty(); }, start};

}  // namespace quild
