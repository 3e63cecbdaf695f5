// showkit: writes the default show, OUTDIR/quild.dat and OUTDIR/brimwhistle.mp3.
//
//   showkit [--no-audio] [--no-pack] [--audio-seconds S] [--preview DIR] OUTDIR
//
// --no-audio skips the MP3 (the pack still follows the soundtrack's loudness);
// --no-pack writes only the MP3; --audio-seconds encodes only the first S
// seconds; --preview writes a PNG of every painted picture into DIR.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>

#include "members.h"
#include "preview.h"
#include "soundtrack.h"

namespace {

// audio_ms is -1 when no --audio-seconds was given, and the later steps read that as the whole
// soundtrack.
struct Options {
    bool audio = true;
    bool pack = true;
    int audio_ms = -1;
    std::string preview_dir;
    std::string out_dir;
};

// Exit status 2 marks a command-line error, which keeps it apart from the status 1 of a failed
// run.
int usage() {
    std::fprintf(stderr,
                 "usage: showkit [--no-audio] [--no-pack] [--audio-seconds S] [--preview DIR] "
                 "OUTDIR\n");
    return 2;
}

double seconds_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

bool write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose is checked too, since buffered bytes can still fail to reach the file when it closes.
    // Any failure of fopen, fwrite or fclose returns false.
    return std::fclose(f) == 0 && ok;
}

std::string preview_name(const std::string& member) {
    std::string name;
    // Backslashes and '!' become '_' so that every member name is one flat file name. "a\b!c"
    // becomes "a_b_c.png".
    for (char ch : member) name += (ch == '\\' || ch == '!') ? '_' : ch;
    return name + ".png";
}

}  // namespace

int main(int argc, char** argv) {
    Options opt;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--no-audio") {
            opt.audio = false;
        } else if (a == "--no-pack") {
            opt.pack = false;
        } else if (a == "--audio-seconds" && i + 1 < argc) {
            opt.audio_ms = int(std::atof(argv[++i]) * 1000.0);
        } else if (a == "--preview" && i + 1 < argc) {
            opt.preview_dir = argv[++i];
        } else if (!a.empty() && a[0] == '-') {
            return usage();
        } else if (opt.out_dir.empty()) {
            opt.out_dir = a;
        } else {
            return usage();
        }
    }
    if (opt.out_dir.empty()) return usage();
    const auto t0 = std::chrono::steady_clock::now();
    try {
        std::filesystem::create_directories(opt.out_dir);
        // The whole soundtrack is synthesised when the pack needs its loudness.
        const std::vector<int16_t> audio =
            showkit::synthesize(opt.pack ? -1 : std::max(opt.audio_ms, 0));
        std::fprintf(stderr, "showkit: soundtrack synthesised (%.2f s)\n", seconds_since(t0));
        if (opt.pack) {
            showkit::PaintInput input;
            input.loudness = showkit::loudness_per_50ms(audio);
            const auto members = showkit::build_members(input);
            std::string error;
            const std::string path = opt.out_dir + "/quild.dat";
            if (!quild::pack_write(path, members, &error)) {
                std::fprintf(stderr, "showkit: cannot write %s: %s\n", path.c_str(), error.c_str());
                return 1;
            }
            std::fprintf(stderr, "showkit: %s written, %zu members (%.2f s)\n", path.c_str(),
                         members.size(), seconds_since(t0));
        }
        if (!opt.preview_dir.empty()) {
            std::filesystem::create_directories(opt.preview_dir);
            showkit::PaintInput input;
            input.loudness = showkit::loudness_per_50ms(audio);
            // The previews paint each image member again, through its own paint function or else
            // from its fader map. They are not read back from the pack.
            for (const auto& m : showkit::image_members()) {
                const quild::Image image =
                    m.paint ? m.paint(input) : showkit::paint_fader_map(m.fader_map);
                showkit::write_png(opt.preview_dir + "/" + preview_name(m.name), image);
            }
        }
        if (opt.audio) {
            std::vector<int16_t> part = audio;
            if (opt.audio_ms >= 0)
                part.resize(
                    std::min(part.size(),
                             std::size_t(int64_t(opt.audio_ms) * showkit::kSampleRate / 1000) * 2));
            const std::vector<uint8_t> mp3 = showkit::encode_mp3(part);
            const std::string path = opt.out_dir + "/brimwhistle.mp3";
            // An empty encoder result is treated as a failure, just as a failed write is.
            if (mp3.empty() || !write_file(path, mp3)) {
                std::fprintf(stderr, "showkit: cannot write %s\n", path.c_str());
                return 1;
            }
            std::fprintf(stderr, "showkit: %s written, %zu bytes (%.2f s)\n", path.c_str(),
                         mp3.size(), seconds_since(t0));
        }
    } catch (const std::exception& e) {
        // Exceptions from these steps, such as errors from create_directories, end here with exit
        // status 1.
        std::fprintf(stderr, "showkit: %s\n", e.what());
        return 1;
    }
    return 0;
}
