// The default show, generated once per build of showkit, and one whole
// headless run of it at 50 frames per second: the hash and show time of every
// presented frame. Tests that run the show in other ways compare their frames
// with it; tests that need only the show take default_show_dir(), which skips
// the whole run.
//
// Both are kept in the build folder (test_cache/) under names made from the
// fingerprints of the showkit program and of the test program itself, so the
// test processes of one build share them and a rebuild makes them anew.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/headless/frame_sink.h"
#include "platform/headless/headless_platform.h"
#include "shell/run.h"
#include "shell/seek_store.h"
#include "show/engine.h"

namespace quild::testing {

inline constexpr int32_t kReferenceFps = 50;

// Keeps each presented frame's hash and the show time it was drawn at (the
// splash frame has show time -1).
class TimedHashSink : public platform::FrameSink {
  public:
    explicit TimedHashSink(const Engine* engine) : engine_(engine) {}
    bool frame(const uint8_t* pixels, int32_t pitch, int32_t display_mode, uint64_t) override {
        hashes.push_back(platform::surface_hash(pixels, pitch, display_mode));
        show_times.push_back(engine_->clock.started ? engine_->clock.show_time : -1);
        return true;
    }
    std::vector<uint64_t> hashes;
    std::vector<int32_t> show_times;

  private:
    const Engine* engine_;
};

struct ShowResult {
    int status = 0;
    std::vector<uint64_t> hashes;
    std::vector<int32_t> show_times;
};

// Runs the show in `dir` headless with `options` (its soundtrack is ignored).
inline ShowResult run_default_show(const std::string& dir, ShowOptions options,
                                   int32_t fps = kReferenceFps) {
    auto engine = std::make_unique<Engine>();
    engine->pack.path = dir + "/quild.dat";
    TimedHashSink sink(engine.get());
    platform::HeadlessOptions headless;
    headless.fps = fps;
    headless.sink = &sink;
    platform::HeadlessPlatform platform(headless);
    options.soundtrack = dir + "/none.mp3";
    ShowResult result;
    result.status = run_show(*engine, platform, options);
    result.hashes = std::move(sink.hashes);
    result.show_times = std::move(sink.show_times);
    return result;
}

struct ReferenceRun {
    std::string dir;  // holds quild.dat
    ShowResult run;
};

inline std::string cache_name(const char* prefix, const std::string& program) {
    char name[64];
    std::snprintf(name, sizeof name, "%s%016llx", prefix,
                  static_cast<unsigned long long>(file_fingerprint(program)));
    return std::string(QUILD_BINARY_DIR) + "/test_cache/" + name;
}

// Made under a temporary name and renamed: a process that loses the race to
// another keeps the other's copy.
inline bool make_show(const std::string& dir) {
    namespace fs = std::filesystem;
    if (fs::exists(dir + "/quild.dat")) return true;
    const std::string temporary = dir + ".part" + std::to_string(getpid());
    const std::string command =
        std::string(QUILD_BINARY_DIR) + "/showkit --no-audio " + temporary + " >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) return false;
    std::error_code ec;
    fs::rename(temporary, dir, ec);
    fs::remove_all(temporary, ec);
    return fs::exists(dir + "/quild.dat");
}

inline bool read_reference(const std::string& path, ShowResult& run) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    uint64_t count = 0;
    bool ok = std::fread(&count, 8, 1, f) == 1 && count < 1000000;
    if (ok) {
        run.hashes.resize(count);
        run.show_times.resize(count);
        ok = std::fread(run.hashes.data(), 8, count, f) == count &&
             std::fread(run.show_times.data(), 4, count, f) == count;
    }
    std::fclose(f);
    return ok;
}

inline void write_reference(const std::string& path, const ShowResult& run) {
    const std::string temporary = path + ".part" + std::to_string(getpid());
    std::FILE* f = std::fopen(temporary.c_str(), "wb");
    if (!f) return;
    const uint64_t count = run.hashes.size();
    bool ok = std::fwrite(&count, 8, 1, f) == 1 &&
              std::fwrite(run.hashes.data(), 8, count, f) == count &&
              std::fwrite(run.show_times.data(), 4, count, f) == count;
    ok = std::fclose(f) == 0 && ok;
    if (ok) std::rename(temporary.c_str(), path.c_str());
    std::remove(temporary.c_str());
}

// Shows and runs of earlier builds go.
inline void prune_cache(const std::string& show, const std::string& stored) {
    namespace fs = std::filesystem;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(fs::path(show).parent_path(), ec)) {
        const std::string path = entry.path().string();
        if (path != show && path != stored && path.find(".part") == std::string::npos)
            fs::remove_all(entry.path(), ec);
    }
}

// The default show alone, for tests that run it their own way: the folder
// holding quild.dat, or "" when showkit failed or is not built.
inline const std::string& default_show_dir() {
    static const std::string* dir = [] {
        std::filesystem::create_directories(std::string(QUILD_BINARY_DIR) + "/test_cache");
        auto* d = new std::string(cache_name("show_", std::string(QUILD_BINARY_DIR) + "/showkit"));
        if (!make_show(*d)) d->clear();
        return d;
    }();
    return *dir;
}

inline const ReferenceRun& reference_run() {
    static const ReferenceRun* reference = [] {
        auto* r = new ReferenceRun;
        std::filesystem::create_directories(std::string(QUILD_BINARY_DIR) + "/test_cache");
        r->dir = cache_name("show_", std::string(QUILD_BINARY_DIR) + "/showkit");
        const std::string stored = cache_name("reference_", "/proc/self/exe");
        prune_cache(r->dir, stored);
        if (!make_show(r->dir)) {
            r->run.status = -1;
            return r;
        }
        if (!read_reference(stored, r->run)) {
            r->run = run_default_show(r->dir, ShowOptions{});
            if (r->run.status == 0) write_reference(stored, r->run);
        }
        return r;
    }();
    return *reference;
}

}  // namespace quild::testing
