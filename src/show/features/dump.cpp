// --dump DIR: a headless run writes its presented frames as PNG files
// (every K-th with --every K).
#include <filesystem>
#include <system_error>

#include "media/png_frames.h"
#include "show/feature.h"
#include "show/option_values.h"

namespace quild {
namespace {

using S = RunSettings;
using V = std::string_view;

const OptionRow kOptions[] = {
    {"--dump", nullptr, "DIR", "headless: write presented frames as PNG into DIR",
     // Dumping frames only makes sense without a real display.
     [](S& s, V v) { return s.headless = set_text(s.dump_dir, v); }},
    {"--every", nullptr, "K", "with --dump: only every K-th frame (default 1)",
     [](S& s, V v) { return parse_number<uint32_t>(v, s.every, 1); }},
};

class DumpRun final : public FeatureRun {
  public:
    std::unique_ptr<platform::FrameSink> sink;
};

std::unique_ptr<FeatureRun> start(FeatureStart& start, std::string& error) {
    const std::string& dir = start.settings.dump_dir;
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        error = "cannot create " + dir + ": " + ec.message();
        return nullptr;
    }
    auto run = std::make_unique<DumpRun>();
    run->sink = media::make_png_sink(dir, start.settings.every);
    start.sinks.push_back(run->sink.get());
    return run;
}

}  // namespace

extern const Feature feature_dump = {
    "dump", kOptions, {}, [](const S& s) { return !s.dump_dir.empty() && s.headless; }, start};

}  // namespace quild
