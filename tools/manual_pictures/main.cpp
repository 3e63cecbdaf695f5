// manual_pictures: the pictures of the author's manual, from the default show.
//
//   manual_pictures SHOWDIR OUTDIR
//
// Loads the show in SHOWDIR (quild.dat, as showkit writes it; the clip
// pictures' test card is written beside it) once, then plays
// each picture's short score on it from the state the show has right after
// loading, 100 frames a second on a virtual clock, and writes the frame at the
// picture's time as a 320 x 240 JPEG into OUTDIR (or, for a picture of an
// output, that output's picture of the frame at the output's size). The same show gives the same
// bytes on every run.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "clip_card.h"
#include "events/sequence.h"
#include "output_shot.h"
#include "resources/image_encode.h"
#include "shell/run.h"
#include "shell/shell.h"
#include "shots.h"
#include "show/engine.h"
#include "show/feature.h"
#include "show/show_state.h"

namespace {

constexpr int32_t kFrameMs = 10;
constexpr int kQuality = 85;

quild::Image shrink(const uint32_t* frame, manual::Shrink how) {
    quild::Image out;
    out.kind = quild::kImageColour;
    out.width = quild::kFrameWidth / 2;
    out.height = quild::kFrameHeight / 2;
    out.colour.resize(size_t(out.width) * size_t(out.height));
    for (int32_t y = 0; y < out.height; ++y) {
        for (int32_t x = 0; x < out.width; ++x) {
            const uint32_t* p = frame + size_t(2 * y) * quild::kFrameWidth + size_t(2 * x);
            uint32_t pixel = p[0] & 0xFFFFFFu;
            if (how == manual::Shrink::kAverage) {
                const uint32_t q[4] = {p[0], p[1], p[quild::kFrameWidth],
                                       p[quild::kFrameWidth + 1]};
                pixel = 0;
                for (int shift = 0; shift < 24; shift += 8) {
                    uint32_t sum = 2;  // rounds to nearest
                    for (uint32_t v : q) sum += (v >> shift) & 0xFFu;
                    pixel |= (sum / 4) << shift;
                }
            }
            out.colour[size_t(y) * size_t(out.width) + size_t(x)] = pixel;
        }
    }
    return out;
}

// Plays the shot's score from the fresh state and returns the frame at its time.
bool play_shot(quild::Engine& engine, const std::vector<uint8_t>& fresh, const manual::Shot& shot) {
    if (!quild::restore_show_state(engine, fresh.data(), fresh.size())) return false;
    quild::load_sequence_text(engine.sequence, manual::shot_score(shot));
    for (uint32_t now = 0;; now += kFrameMs) {
        quild::timeline_frame(engine, now, false);
        if (engine.clock.show_time >= shot.at_ms) return true;
    }
}

bool write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: manual_pictures SHOWDIR OUTDIR\n");
        return 2;
    }
    const std::string out_dir = argv[2];
    auto engine = std::make_unique<quild::Engine>();
    engine->pack.path = (std::filesystem::path(argv[1]) / "quild.dat").string();
    // What the build's features offer every show (video clips); the test
    // card the clip pictures play goes beside the pack once it has loaded.
    for (const quild::Feature* feature : quild::built_in_features())
        if (feature->offer != nullptr)
            feature->offer(*engine, quild::RunSettings{}, quild::RunKind::Play);
    quild::load_show(*engine);
    if (engine->status.load_failed) {
        std::fprintf(stderr, "manual_pictures: %s\n", engine->status.first_error.c_str());
        return 1;
    }
    if (engine->clips && !manual::write_clip_card(argv[1])) {
        std::fprintf(stderr, "manual_pictures: cannot write the test card into %s\n", argv[1]);
        return 1;
    }
    // The show as it stands before its first frame; every shot starts from it.
    const std::vector<uint8_t> fresh = quild::save_show_state(*engine);

    std::error_code ec;
    std::filesystem::create_directories(out_dir, ec);
    if (ec) {
        std::fprintf(stderr, "manual_pictures: cannot create %s: %s\n", out_dir.c_str(),
                     ec.message().c_str());
        return 1;
    }
    for (const manual::Shot& shot : manual::manual_shots()) {
        bool have_plugins = true;
        for (const std::string& name : shot.plugins)
            have_plugins = have_plugins && quild::find_frei0r(engine->plugins, name) != nullptr;
        if (shot.clip && !engine->clips) {
            std::fprintf(stderr, "manual_pictures: %s skipped: this build plays no video clips\n",
                         shot.file.c_str());
            continue;
        }
        if (!have_plugins) {
            std::fprintf(stderr,
                         "manual_pictures: %s skipped: its frei0r plugins are not installed\n",
                         shot.file.c_str());
            continue;
        }
        if (!play_shot(*engine, fresh, shot)) {
            std::fprintf(stderr, "manual_pictures: cannot restore the show for %s\n",
                         shot.file.c_str());
            return 1;
        }
        const uint32_t* frame = engine->frame_buffer.data();
        const quild::Image picture =
            shot.outputs.empty() ? shrink(frame, shot.shrink)
                                 : manual::output_picture(frame, shot.outputs, shot.test_card);
        const std::vector<uint8_t> jpeg =
            picture.width > 0 ? quild::encode_jpeg(picture, kQuality) : std::vector<uint8_t>{};
        const std::string path = out_dir + "/" + shot.file;
        if (jpeg.empty() || !write_file(path, jpeg)) {
            std::fprintf(stderr, "manual_pictures: cannot write %s\n", path.c_str());
            return 1;
        }
        std::printf("%s\t%zu\n", shot.file.c_str(), jpeg.size());
    }
    return 0;
}
