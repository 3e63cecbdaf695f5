// --record FILE: the score with every event played live, kept a complete
// score on disk while the show runs and written whole at its end.
#include <cstdio>

#include "events/sequence.h"
#include "live/record_writer.h"
#include "show/engine.h"
#include "show/feature.h"
#include "show/option_values.h"

namespace quild {
namespace {

using S = RunSettings;
using V = std::string_view;

const OptionRow kOptions[] = {
    {"--record", nullptr, "FILE",
     "write the score, recorded events included, to FILE and keep it\n"
     "current during the run (rewritten within half a second of a change)",
     [](S& s, V v) { return set_text(s.record_file, v); }},
};

class RecorderRun final : public FeatureRun {
  public:
    RecorderRun(Engine& engine, std::string path)
        : engine_(engine), path_(path), writer_(std::move(path)) {
        engine_.live.recorder = &writer_;
    }
    bool finish(bool completed) override {
        writer_.finish();
        engine_.live.recorder = nullptr;
        if (!completed) return true;
        std::string error;
        if (write_file_atomically(path_, sequence_to_text(engine_.sequence), error)) return true;
        // The running writer already named a failure to write this file.
        if (writer_.failures() == 0) std::fprintf(stderr, "quild: %s\n", error.c_str());
        return false;
    }

  private:
    Engine& engine_;
    std::string path_;
    RecordWriter writer_;
};

std::unique_ptr<FeatureRun> start(FeatureStart& start, std::string&) {
    return std::make_unique<RecorderRun>(start.engine, start.settings.record_file);
}

}  // namespace

extern const Feature feature_recorder = {
    "recorder", kOptions, {}, [](const S& s) { return !s.record_file.empty(); }, start};

}  // namespace quild
