/*
 * Derives the kind of run, the pack and soundtrack paths, and the clock choice from RunSettings
 * alone.
 */
#include "show/run_settings.h"

#include <filesystem>

namespace quild {

// The checks run in this order, so export wins over check and check wins over render: --check
// together with --render gives Check.
RunKind run_kind(const RunSettings& settings) {
    if (!settings.export_web.empty()) return RunKind::Export;
    if (settings.check) return RunKind::Check;
    if (!settings.render_file.empty()) return RunKind::Render;
    return RunKind::Play;
}

std::string pack_path(const RunSettings& settings) {
    return (std::filesystem::path(settings.data_dir) / "quild.dat").string();
}

std::string soundtrack_path(const RunSettings& settings) {
    if (!settings.soundtrack.empty()) return settings.soundtrack;
    return (std::filesystem::path(settings.data_dir) / "brimwhistle.mp3").string();
}

bool on_virtual_clock(const RunSettings& settings) {
    return !settings.render_file.empty() || (settings.headless && !settings.realtime);
}

}  // namespace quild
