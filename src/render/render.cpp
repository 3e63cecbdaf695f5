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
#include "show/show_builder.h"

namespace quild {

namespace {

namespace fs = std::filesystem;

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

// The encoder's settings from the run's; false with `error` when the output
// or the settings cannot be encoded.
bool video_settings(const RunSettings& run, media::VideoSettings& settings, std::string& error) {
    settings.fps = render_fps(run);
    settings.width = run.render_width;
    settings.height = run.render_height;
    settings.scale =
        run.scale_filter == "lanczos" ? media::ScaleFilter::Lanczos : media::ScaleFilter::Nearest;
    settings.crf = run.crf;
    settings.preset = run.preset;
    if (!media::output_kind_for(run.render_file, settings.kind, error) ||
        !media::check_settings(settings, error))
        return false;
    for (const std::string& option : media::unused_options(settings))
        std::fprintf(stderr, "quild: warning: %s has no effect on %s\n", option.c_str(),
                     run.render_file.c_str());
    // ffmpeg never reads the soundtrack: quild decodes it as playback does
    // and feeds the samples. One that cannot be decoded is left out, as a
    // show plays silent without it.
    const std::string soundtrack = soundtrack_path(run);
    const media::SoundtrackProbe music = media::probe_soundtrack(soundtrack);
    if (music.playable) {
        settings.soundtrack = soundtrack;
    } else {
        std::fprintf(stderr, "quild: warning: cannot play %s (%s); the video has no sound\n",
                     soundtrack.c_str(), music.reason.c_str());
    }
    return true;
}

// After the run: the output is kept under its final name only when the show,
// the encoder and every feature succeeded. Returns the exit status.
int keep_output(const RunSettings& run, int status, VideoSink& sink, const Target& target) {
    if (!sink.sound_warning().empty())
        std::fprintf(stderr, "quild: warning: cannot play %s (%s); the video has no sound\n",
                     soundtrack_path(run).c_str(), sink.sound_warning().c_str());
    if (stop_signal() != 0) {
        std::fprintf(stderr, "quild: render of %s stopped by a signal; nothing written\n",
                     run.render_file.c_str());
        discard_target(target);
        return 1;
    }
    if (status != 0) {
        discard_target(target);
        return 1;
    }
    std::string error;
    if (!commit_target(target, error)) {
        std::fprintf(stderr, "quild: %s\n", error.c_str());
        discard_target(target);
        return 1;
    }
    std::fprintf(stderr, "quild: wrote %s: %llu frames at %d fps (rendered at %.1f frames/s)\n",
                 run.render_file.c_str(), static_cast<unsigned long long>(sink.frames_written()),
                 render_fps(run), sink.frames_per_second());
    return 0;
}

}  // namespace

int render_show(const RunSettings& run) {
    media::VideoSettings settings;
    std::string error;
    Target target;
    if (!video_settings(run, settings, error) ||
        !prepare_target(run.render_file, settings.kind, target, error))
        return report_error(error);
    settings.output = target.temporary;

    media::IgnoreSigpipe no_sigpipe;
    ShowSetup setup;
    const platform::Backend* headless = choose_backend(run, error);
    if (headless == nullptr) return report_error(error);
    // The encoder is made with the engine it reads, before the features
    // start, and takes every frame first.
    setup.engine = std::make_unique<Engine>();
    VideoSink sink(*setup.engine, settings, run.frames);
    if (!build_show(run, RunKind::Render, setup, error, &sink)) {
        discard_target(target);
        return report_error(error);
    }
    if (!open_platform(setup, *headless, error)) {
        report_error(error);
        finish_show(setup, 1);
        discard_target(target);
        return 1;
    }
    // The show's soundtrack calls are noted on their way to the backend's
    // audio, for the sink's sound.
    platform::Platform& off_screen = *setup.platform;
    SoundtrackTap audio(off_screen.audio());
    platform::Platform platform(off_screen.display(), off_screen.clock(),
                                {&audio, &off_screen.midi(), &off_screen.input()});
    sink.follow_audio(audio);
    int status = run_show(*setup.engine, platform, setup.show);
    const bool encoded = sink.finish();
    if (status == 0 && !encoded)
        std::fprintf(stderr, "quild: cannot render %s: %s\n", run.render_file.c_str(),
                     sink.error().c_str());
    status = finish_show(setup, encoded ? status : 1);
    return keep_output(run, status, sink, target);
}

}  // namespace quild
