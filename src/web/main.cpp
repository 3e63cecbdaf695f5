// The program of the page: plays the show the page put under /show, either
// on the real clock with live keys (the page's play button) or on the
// virtual clock of a headless run up to one frame (the page's ?frame=N test
// mode), which it presents and ends on.
//
// The page writes /show/quild.dat (the pack with its pictures decoded),
// /show/score.txt when the export carried a score, and keeps the soundtrack
// itself. Calls come from the page one at a time.
#include <emscripten.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "events/sequence.h"
#include "platform/backend.h"
#include "platform/headless/frame_sink.h"
#include "platform/web/web_imports.h"
#include "platform/web/web_platform.h"
#include "shell/run.h"
#include "show/engine.h"
#include "show/show_builder.h"

namespace {

namespace platform = quild::platform;

// What stays between the page's calls: the score of the last run, for the
// page's download.
struct WebSession {
    std::string score_text;
};

WebSession& session() {
    static WebSession s;
    return s;
}

// Presents the chosen frame of a headless run (32-bit, the depth it asks
// for first) and ends the run there.
class FrameOnCanvas final : public platform::FrameSink {
  public:
    explicit FrameOnCanvas(uint64_t target) : target_(target), rgba_(640 * 480 * 4) {}
    void attach(platform::Platform* p) { platform_ = p; }
    bool frame(const uint8_t* pixels, int32_t pitch, int32_t display_mode,
               uint64_t frame_index) override {
        if (frame_index != target_ || display_mode != 0) return true;
        platform::surface_to_rgba(pixels, pitch, rgba_.data());
        quild_web_present(rgba_.data());
        if (platform_ != nullptr) platform_->clock().post_quit(0);
        return true;
    }

  private:
    uint64_t target_;
    std::vector<uint8_t> rgba_;
    platform::Platform* platform_ = nullptr;
};

}  // namespace

extern "C" {

// Plays the show: up to frame `frame` on the virtual clock when it is 0 or
// more, otherwise live on the page's clock. `with_score`: play
// /show/score.txt instead of the pack's score. Returns the run's exit status.
EMSCRIPTEN_KEEPALIVE int32_t quild_web_play(int32_t frame, int32_t with_score) {
    quild::RunSettings settings;
    settings.data_dir = "/show";
    settings.soundtrack = "/show/soundtrack";
    if (with_score != 0) settings.score_file = "/show/score.txt";
    // The frame test runs headless; a live run takes the page's keys and
    // shows the overlay.
    settings.headless = frame >= 0;
    settings.live = frame < 0;
    std::unique_ptr<FrameOnCanvas> sink;
    if (frame >= 0) sink = std::make_unique<FrameOnCanvas>(uint64_t(frame));

    quild::ShowSetup setup;
    std::string error;
    if (!quild::build_show(settings, quild::RunKind::Play, setup, error, sink.get()))
        return quild::report_error(error);
    const platform::Backend* backend =
        platform::find_backend(platform::built_in_backends(), frame >= 0 ? "headless" : "web");
    if (backend == nullptr || !quild::open_platform(setup, *backend, error)) {
        quild::report_error(error);
        return quild::finish_show(setup, 1);
    }
    if (sink) sink->attach(setup.platform.get());
    const int status =
        quild::finish_show(setup, quild::run_show(*setup.engine, *setup.platform, setup.show));
    session().score_text = quild::sequence_to_text(setup.engine->sequence);
    return status;
}

// The score of the last run: the show's score with what was played live.
EMSCRIPTEN_KEEPALIVE const char* quild_web_score() {
    return session().score_text.c_str();
}

}  // extern "C"

int main() {
    return 0;
}
