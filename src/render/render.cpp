// Offline render: the show runs on the headless platform with a virtual clock
// at `fps`, and its timeline frames are encoded by ffmpeg together with the
// soundtrack cut at the first frame's time. The output is written under a
// temporary name beside the final one (a file, or a folder for a PNG
// sequence) and renamed only on success, so a failed render never leaves a
// partial result under the final name.
#include "render/render.h"

#include <cstdio>
#include <filesystem>
#include <memory>

#include "media/soundtrack_probe.h"
#include "platform/backend.h"
#include "render/soundtrack_tap.h"
#include "render/video_sink.h"
#include "shell/run.h"
#include "shell/seek.h"
#include "shell/stop_signal.h"
#include "show/engine.h"

namespace quild {

namespace {

namespace fs = std::filesystem;

// The soundtrack the render plays under the picture.
std::string soundtrack_for(const RenderOptions& options) {
    return options.soundtrack.empty() ? (fs::path(options.data_dir) / "brimwhistle.mp3").string()
                                      : options.soundtrack;
}

// Where ffmpeg writes, and where the result goes when it succeeded.
struct Target {
    std::string final_path;
    std::string temporary;
    bool folder = false;
};

bool prepare_target(const std::string& output, media::OutputKind kind, Target& target,
                    std::string& error) {
    if (kind != media::OutputKind::PngSequence) {
        target = {output, output + ".part", false};
        return true;
    }
    std::string folder = output;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    target = {folder, folder + ".part", true};
    std::error_code ec;
    // A sequence never mixes with older files: the folder must be new or empty.
    if (fs::exists(folder, ec) && !(fs::is_directory(folder, ec) && fs::is_empty(folder, ec))) {
        error = "cannot render into " + folder +
                ": it is not an empty folder; give a new folder or empty this one first";
        return false;
    }
    fs::remove_all(target.temporary, ec);  // left over from a render that was killed
    if (!fs::create_directory(target.temporary, ec) || ec) {
        error = "cannot create " + target.temporary + ": " +
                (ec ? ec.message() : std::string("it exists"));
        return false;
    }
    return true;
}

bool commit_target(const Target& target, std::string& error) {
    std::error_code ec;
    // A folder replaces only an empty folder of that name (checked beforehand).
    fs::rename(target.temporary, target.final_path, ec);
    if (ec) error = "cannot write " + target.final_path + ": " + ec.message();
    return !ec;
}

void discard_target(const Target& target) {
    std::error_code ignored;
    if (target.folder) {
        fs::remove_all(target.temporary, ignored);
    } else {
        fs::remove(target.temporary, ignored);
    }
}

}  // namespace

int render_show(const RenderOptions& options) {
    media::VideoSettings settings;
    settings.fps = options.fps;
    settings.width = options.width;
    settings.height = options.height;
    settings.scale = options.scale;
    settings.crf = options.crf;
    settings.preset = options.preset;
    std::string error;
    if (!media::output_kind_for(options.output, settings.kind, error) ||
        !media::check_settings(settings, error)) {
        std::fprintf(stderr, "quild: %s\n", error.c_str());
        return 1;
    }
    for (const std::string& option : media::unused_options(settings))
        std::fprintf(stderr, "quild: warning: %s has no effect on %s\n", option.c_str(),
                     options.output.c_str());

    auto engine = std::make_unique<Engine>();
    engine->pack.path = (fs::path(options.data_dir) / "quild.dat").string();
    ShowOptions show;
    show.soundtrack = soundtrack_for(options);
    show.start_time = options.start_time;
    show.stop_time = options.stop_time;
    show.score_file = options.score_file;
    show.timecode_outs[0] = options.timecode_out;
    // Snapshots belong to the pack's own score.
    if (options.seek_cache && options.start_time > 0 && options.score_file.empty())
        show.seek_store = seek_store_directory(engine->pack.path, options.fps);
    // ffmpeg never reads the soundtrack: quild decodes it as playback does
    // and feeds the samples. One that cannot be decoded is left out, as a
    // show plays silent without it.
    const media::SoundtrackProbe music = media::probe_soundtrack(show.soundtrack);
    if (music.playable) {
        settings.soundtrack = show.soundtrack;
    } else {
        std::fprintf(stderr, "quild: warning: cannot play %s (%s); the video has no sound\n",
                     show.soundtrack.c_str(), music.reason.c_str());
    }

    Target target;
    if (!prepare_target(options.output, settings.kind, target, error)) {
        std::fprintf(stderr, "quild: %s\n", error.c_str());
        return 1;
    }
    settings.output = target.temporary;

    media::IgnoreSigpipe no_sigpipe;
    VideoSink sink(*engine, settings, options.frames);
    // The show runs off screen on the virtual clock; its soundtrack calls are
    // noted on their way to the backend's audio, for the sink's sound.
    const platform::Backend* headless =
        platform::find_backend(platform::built_in_backends(), "headless");
    platform::BackendSettings backend;
    backend.fps = options.fps;
    backend.sink = &sink;
    const std::unique_ptr<platform::Platform> off_screen =
        headless != nullptr ? headless->open(backend) : nullptr;
    if (off_screen == nullptr) {
        std::fprintf(stderr,
                     "quild: cannot render: this program was built without the headless backend\n");
        discard_target(target);
        return 1;
    }
    SoundtrackTap audio(off_screen->audio());
    platform::Platform platform(off_screen->display(), off_screen->clock(),
                                {&audio, &off_screen->midi(), &off_screen->input()});
    sink.follow_audio(audio);

    const int status = run_show(*engine, platform, show);
    const bool encoded = sink.finish();
    if (!sink.sound_warning().empty())
        std::fprintf(stderr, "quild: warning: cannot play %s (%s); the video has no sound\n",
                     show.soundtrack.c_str(), sink.sound_warning().c_str());
    if (stop_signal() != 0) {
        std::fprintf(stderr, "quild: render of %s stopped by a signal; nothing written\n",
                     options.output.c_str());
        discard_target(target);
        return 1;
    }
    if (status != 0 || !encoded) {
        if (status == 0)
            std::fprintf(stderr, "quild: cannot render %s: %s\n", options.output.c_str(),
                         sink.error().c_str());
        discard_target(target);
        return 1;
    }
    if (!commit_target(target, error)) {
        std::fprintf(stderr, "quild: %s\n", error.c_str());
        discard_target(target);
        return 1;
    }
    std::fprintf(stderr, "quild: wrote %s: %llu frames at %d fps (rendered at %.1f frames/s)\n",
                 options.output.c_str(), static_cast<unsigned long long>(sink.frames_written()),
                 options.fps, sink.frames_per_second());
    return 0;
}

}  // namespace quild
