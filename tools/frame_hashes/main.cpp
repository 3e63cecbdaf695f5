// frame_hashes PACK OUT: plays the show in PACK on the virtual 100 Hz clock
// of a headless run, to its end, and writes the hash of every presented
// frame to OUT, one per line. Built natively and for WebAssembly (run with
// node), so that the two builds' frames can be compared one by one over a
// whole show.
#include <cinttypes>
#include <cstdio>
#include <memory>

#include "platform/backend.h"
#include "platform/headless/frame_sink.h"
#include "shell/run.h"
#include "show/engine.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: frame_hashes PACK OUT\n", stderr);
        return 2;
    }
    namespace platform = quild::platform;
    auto engine = std::make_unique<quild::Engine>();
    engine->pack.path = argv[1];
    quild::ShowOptions show;
    show.soundtrack = "";  // the frames do not depend on the sound
    platform::HashSink sink;
    platform::BackendSettings settings;
    settings.sink = &sink;
    const platform::Backend* headless =
        platform::find_backend(platform::built_in_backends(), "headless");
    if (headless == nullptr) return 1;
    auto run_platform = headless->open(settings);
    const int status = quild::run_show(*engine, *run_platform, show);
    std::FILE* out = std::fopen(argv[2], "w");
    if (out == nullptr) {
        std::perror(argv[2]);
        return 1;
    }
    for (uint64_t hash : sink.hashes()) std::fprintf(out, "%016" PRIx64 "\n", hash);
    return std::fclose(out) == 0 ? status : 1;
}
