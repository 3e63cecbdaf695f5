// --stream URL: the live show, with the soundtrack as it is heard, encoded by
// ffmpeg (H.264 and AAC, the render's encoder settings) and sent to a
// streaming server (rtmp://), a port (srt://, udp://) or an HLS folder
// (DIR/index.m3u8). Pictures go at most at the stream's rate (--fps, or 50)
// to a thread of their own, each stamped with the time its frame began;
// when the encoder falls behind they are left out and counted, and the
// overlay shows the count.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "media/live_feed.h"
#include "media/soundtrack_probe.h"
#include "media/stream_target.h"
#include "show/engine.h"
#include "show/feature.h"
#include "show/option_values.h"
#include "show/show_builder.h"

namespace quild {
namespace {

using S = RunSettings;
using V = std::string_view;

const OptionRow kOptions[] = {
    {"--stream", nullptr, "URL",
     "send the live show with its sound: rtmp://HOST/APP/KEY (FLV),\n"
     "srt://HOST:PORT or udp://HOST:PORT (MPEG-TS), or DIR/index.m3u8 (HLS)",
     [](S& s, V v) { return set_text(s.stream_url, v); }},
    {"--bitrate", nullptr, "RATE", "with --stream: at most RATE bits a second, e.g. 2500k or 6M",
     [](S& s, V v) { return media::parse_bitrate(std::string(v), s.stream_bitrate); },
     "write bits a second with k or M, from 10k to 1000M, e.g. 2500k"},
};

const OptionRule kRules[] = {
    {[](const S& s) { return s.stream_bitrate != 0 && s.stream_url.empty(); },
     "--bitrate goes with --stream"},
    {[](const S& s) { return !s.stream_url.empty() && !s.render_file.empty(); },
     "--stream sends a live show; a render writes a file: use one of them"},
    {[](const S& s) { return !s.stream_url.empty() && s.headless && !s.realtime; },
     "--stream sends the show as it plays: with --headless, add --realtime"},
};

// The stream's rate: --fps, or the render's 50.
int32_t stream_fps(const RunSettings& s) {
    return render_fps(s);
}

class StreamRun final : public FeatureRun {
  public:
    StreamRun(SenderNote* note, int32_t fps) : note_(note), pace_(fps) {}
    ~StreamRun() override { feed.finish(); }

    void after_frame(const PresentedFrame& frame) override {
        // The sound follows every jump, whether or not its picture is sent,
        // from when the frame began: playback's sound moved then.
        if (frame.jumped) feed.jump(frame.begun_us, frame.show_ms);
        // A picture is stamped with the time its frame began, the moment its
        // show time was read: the sound at that moment plays that show time,
        // so picture and sound stay together however long a frame took to
        // draw, and the pictures keep the even pace of the frame timer.
        if (!pace_.take(frame.begun_us)) return;
        feed.offer(reinterpret_cast<const uint8_t*>(frame.pixels), frame.begun_us);
        if (note_ == nullptr) return;
        const media::LiveFeedCounts counts = feed.counts();
        note_->sent.store(counts.sent, std::memory_order_relaxed);
        note_->dropped.store(counts.dropped, std::memory_order_relaxed);
        note_->state.store(counts.sending ? "" : "waiting for the receiver",
                           std::memory_order_relaxed);
    }

    bool finish(bool) override {
        if (target.empty()) return true;  // not a played show: nothing was sent
        feed.finish();
        const media::LiveFeedCounts c = feed.counts();
        std::fprintf(stderr,
                     "quild: stream to %s: %llu pictures sent, %llu dropped (encoder behind), %llu "
                     "unsent (no receiver), ffmpeg started again %u times\n",
                     target.c_str(), static_cast<unsigned long long>(c.sent),
                     static_cast<unsigned long long>(c.dropped),
                     static_cast<unsigned long long>(c.unsent), c.restarts);
        return true;
    }

    media::LiveFeed feed;
    std::string target;

  private:
    SenderNote* note_;
    media::PictureRate pace_;
};

// The encoder's settings from the run's: the render's size, scaling,
// quality and preset, with the bit-rate cap.
bool video_settings(const RunSettings& s, media::VideoSettings& video, std::string& error) {
    video.kind = media::OutputKind::Mp4;
    video.fps = stream_fps(s);
    video.width = s.render_width;
    video.height = s.render_height;
    video.scale =
        s.scale_filter == "lanczos" ? media::ScaleFilter::Lanczos : media::ScaleFilter::Nearest;
    video.crf = s.crf;
    video.preset = s.preset;
    video.max_bitrate = s.stream_bitrate;
    return media::check_settings(video, error);
}

// True when `program` can be run: a path, or a name found in PATH.
bool runnable(const std::string& program) {
    if (program.find('/') != std::string::npos) return access(program.c_str(), X_OK) == 0;
    const char* path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
    size_t from = 0;
    while (from <= dirs.size()) {
        size_t end = dirs.find(':', from);
        if (end == std::string::npos) end = dirs.size();
        const std::string candidate = dirs.substr(from, end - from) + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0) return true;
        from = end + 1;
    }
    return false;
}

std::unique_ptr<FeatureRun> start(FeatureStart& start, std::string& error) {
    const RunSettings& s = start.settings;
    auto run = std::make_unique<StreamRun>(nullptr, stream_fps(s));
    // Only a played show streams.
    if (start.kind != RunKind::Play) return run;
    media::StreamKind kind;
    media::VideoSettings video;
    if (!media::stream_kind_for(s.stream_url, kind, error) || !video_settings(s, video, error))
        return nullptr;
    media::LiveFeedSettings feed;
    if (!runnable(feed.program)) {
        error = "--stream needs ffmpeg: install it (apt-get install ffmpeg) or put it on the PATH";
        return nullptr;
    }
    if (kind == media::StreamKind::Hls) {
        const std::filesystem::path folder = std::filesystem::path(s.stream_url).parent_path();
        std::error_code ec;
        if (!folder.empty()) std::filesystem::create_directories(folder, ec);
        if (ec) {
            error = "cannot create " + folder.string() + " for the stream: " + ec.message();
            return nullptr;
        }
    }
    feed.args = media::stream_arguments(video, kind, s.stream_url);
    feed.target = s.stream_url;
    const std::string soundtrack = soundtrack_path(s);
    const media::SoundtrackProbe music = media::probe_soundtrack(soundtrack);
    if (music.playable) {
        feed.soundtrack = soundtrack;
    } else {
        std::fprintf(stderr, "quild: warning: cannot play %s (%s); the stream's sound is silent\n",
                     soundtrack.c_str(), music.reason.c_str());
    }
    run =
        std::make_unique<StreamRun>(claim_sender_note(start.engine.live, "stream"), stream_fps(s));
    run->target = s.stream_url;
    run->feed.start(std::move(feed));
    return run;
}

}  // namespace

extern const Feature feature_stream = {"stream", kOptions, kRules,
                                       [](const S& s) { return !s.stream_url.empty(); }, start};

}  // namespace quild
