// quild: plays a show, renders it, checks it or writes it as a web page. The
// command line becomes the run's settings; the show builder does the rest.
#include <cstdio>
#include <string>

#include "app/check.h"
#include "app/clip_params.h"
#include "app/export_web.h"
#include "app/list_plugins.h"
#include "app/options.h"
#include "render/render.h"
#include "shell/run.h"
#include "shell/stop_signal.h"
#include "show/show_builder.h"

namespace {

// Printed by --version as "quild 0.1.0".
constexpr const char* kVersion = "0.1.0";

// Plays the show on a display, or headless.
int play(const quild::RunSettings& settings) {
    // Building comes before choosing a backend, so a bad show is reported before any display is
    // opened.
    quild::ShowSetup setup;
    std::string error;
    if (!quild::build_show(settings, quild::RunKind::Play, setup, error))
        return quild::report_error(error);
    const quild::platform::Backend* backend = quild::choose_backend(settings, error);
    if (backend == nullptr) {
        quild::report_error(error);
        // The show is already built, so it ends through finish_show with status 1 instead of a
        // plain return.
        return quild::finish_show(setup, 1);
    }
    return quild::run_built_show(setup, *backend);
}

int run(const quild::RunSettings& settings) {
    // Export, check and render each have their own entry point; only Play falls through to play
    // below.
    switch (quild::run_kind(settings)) {
        case quild::RunKind::Export:
            return quild::app::export_web(settings);
        case quild::RunKind::Check:
            return quild::app::check_show(settings);
        case quild::RunKind::Render:
            return quild::render_show(settings);
        case quild::RunKind::Play:
            break;
    }
    return play(settings);
}

}  // namespace

int main(int argc, char** argv) {
    // Installed before parsing so a stop signal is handled whatever the run turns out to be.
    quild::install_stop_signals();
    quild::RunSettings settings;
    std::string error;
    // Help, version, list-plugins and clip-params exit as soon as the parser meets them, so later
    // arguments and the combination rules are never checked for them.
    switch (quild::app::parse_command_line(argc, argv, settings, error)) {
        case quild::CliAction::Help:
            std::fputs(quild::app::usage_text().c_str(), stdout);
            return 0;
        case quild::CliAction::Version:
            std::printf("quild %s\n", kVersion);
            return 0;
        case quild::CliAction::ListPlugins:
            return quild::app::list_plugins();
        case quild::CliAction::ClipParams:
            return quild::app::clip_params();
        // A bad line exits with 2, leaving 0 and 1 for runs that started.
        case quild::CliAction::Bad:
            std::fprintf(stderr, "quild: %s\n%s", error.c_str(), quild::app::usage_text().c_str());
            return 2;
        case quild::CliAction::Run:
            break;
    }
    return run(settings);
}
