// Seeds of fuzz_snapshot. The ones that need no show are committed; the
// default show's own states follow this build's state layout, so scripts/fuzz
// writes them into the build folder whenever the build or the show changes.
#include <memory>

#include "seeds.h"
#include "shell/run.h"
#include "shell/seek_store.h"
#include "shell/shell.h"
#include "show/engine.h"
#include "show/show_state.h"
#include "snapshot_layout.h"

namespace quild::seeds {
namespace {

// Modes of the snapshot target's first byte.
constexpr uint8_t kShortForm = 0;
constexpr uint8_t kRaw = 2;
constexpr uint8_t kPacked = 3;

Bytes with_mode(uint8_t mode, uint8_t display_mode, const Bytes& body) {
    Bytes out = {uint8_t(mode | display_mode << 2)};
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

}  // namespace

void write_snapshot_seeds(const std::filesystem::path& dir) {
    // The head of a state: quit flag, clock, generator, then a frame buffer
    // length field with nothing after it.
    Bytes head = {0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    head.resize(64, 0);
    const uint64_t pixels = 640 * 480;
    for (int i = 0; i < 8; ++i) head.push_back(uint8_t(pixels >> (8 * i)));
    write_seed(dir, "raw-head", with_mode(kRaw, 0, head));
    Bytes packed;
    pack_snapshot(head, packed);
    write_seed(dir, "packed-head", with_mode(kPacked, 1, packed));
    // A packed header that announces more than a snapshot may hold.
    Bytes huge = packed;
    for (size_t i = 12; i < 20 && i < huge.size(); ++i) huge[i] = 0xFF;
    write_seed(dir, "packed-announces-too-much", with_mode(kPacked, 2, huge));
}

bool write_show_snapshots(const std::string& pack, const std::filesystem::path& dir) {
    auto engine = std::make_unique<Engine>();
    engine->pack.path = pack;
    load_show(*engine);
    if (engine->status.load_failed) {
        std::fprintf(stderr, "fuzz_seeds: %s\n", engine->status.first_error.c_str());
        return false;
    }
    // Show times (ms) to keep; the default show ends at 188 s. Frames every
    // 200 ms keep this to a few hundred frames under the sanitizers.
    const uint32_t keep[] = {0, 1000, 10000, 30000, 60000, 90000, 120000, 150000, 187000};
    constexpr uint32_t kStepMs = 200;
    uint32_t now = 0;
    uint8_t display_mode = 0;
    for (const uint32_t at : keep) {
        for (; now < at; now += kStepMs) timeline_frame(*engine, now, false);
        if (engine->quit_state == kQuitRequested) break;
        const Bytes state = save_show_state(*engine);
        const Bytes shortened =
            fuzz::shorten(state, fuzz::place_buffers(state, fuzz::big_buffers(*engine)));
        write_seed(dir, "show-at-" + std::to_string(at / 1000) + "s",
                   with_mode(kShortForm, display_mode, shortened));
        display_mode = uint8_t((display_mode + 1) % 3);
    }
    return true;
}

}  // namespace quild::seeds
