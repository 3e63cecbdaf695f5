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
    auto engine = std::make_unique<quild::Engine>();
    engine->pack.path = "/show/quild.dat";
    quild::ShowOptions show;
    show.soundtrack = "/show/soundtrack";
    if (with_score != 0) show.score_file = "/show/score.txt";

    const auto backends = platform::built_in_backends();
    platform::BackendSettings settings;
    std::unique_ptr<FrameOnCanvas> sink;
    std::unique_ptr<platform::Platform> run_platform;
    if (frame >= 0) {
        sink = std::make_unique<FrameOnCanvas>(uint64_t(frame));
        settings.sink = sink.get();
        run_platform = platform::find_backend(backends, "headless")->open(settings);
        sink->attach(run_platform.get());
    } else {
        run_platform = platform::find_backend(backends, "web")->open(settings);
        engine->live.keys = true;
        engine->live.overlay_allowed = true;
    }
    const int status = quild::run_show(*engine, *run_platform, show);
    session().score_text = quild::sequence_to_text(engine->sequence);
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
