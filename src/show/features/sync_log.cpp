// --sync-log FILE: one line per presented timeline frame,
// `MONOTONIC_US SHOW_MS STATE`, the state being the followed source's,
// followed by the source's note when it has one.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "show/engine.h"
#include "show/feature.h"
#include "show/option_values.h"
#include "sync/sync_state.h"

namespace quild {
namespace {

using S = RunSettings;
using V = std::string_view;

const OptionRow kOptions[] = {
    {"--sync-log", nullptr, "FILE", "write MONOTONIC_US SHOW_MS STATE for each presented frame",
     [](S& s, V v) { return set_text(s.sync_log, v); }},
};

class SyncLogRun final : public FeatureRun {
  public:
    SyncLogRun(const Engine& engine, std::FILE* file) : engine_(engine), file_(file) {}
    // The destructor closes the file too, so a run that is never finished still closes it, and
    // because finish sets file_ to null, a second call closes nothing.
    ~SyncLogRun() override { finish(false); }
    bool finish(bool) override {
        if (file_ != nullptr) std::fclose(file_);
        file_ = nullptr;
        return true;
    }
    void after_frame(const PresentedFrame& frame) override {
        // A null note adds neither the separating space nor text, so a line reads "1700000 4200
        // STATE" with no trailing blank.
        const char* note = engine_.sync.note;
        std::fprintf(file_, "%lld %d %s%s%s\n", static_cast<long long>(frame.at_us), frame.show_ms,
                     sync::state_name(engine_.sync.state), note != nullptr ? " " : "",
                     note != nullptr ? note : "");
    }

  private:
    // A reference held for the whole run, so the engine must outlive this run.
    const Engine& engine_;
    std::FILE* file_;
};

std::unique_ptr<FeatureRun> start(FeatureStart& start, std::string& error) {
    const std::string& path = start.settings.sync_log;
    // Mode "w" truncates an existing log, so each run starts the file afresh.
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr) {
        // errno is read right after the failed fopen, before any other call can change it.
        error = "cannot write " + path + ": " + std::strerror(errno);
        return nullptr;
    }
    return std::make_unique<SyncLogRun>(start.engine, file);
}

}  // namespace

// The feature starts only when a log path was given, and it has no option rules.
extern const Feature feature_sync_log = {
    "sync_log", kOptions, {}, [](const S& s) { return !s.sync_log.empty(); }, start};

}  // namespace quild
