// Restoring a show state from arbitrary bytes, then a frame: a restore must
// either refuse the bytes or leave a show that saves as a state restoring to
// itself, runs its next frame and presents it. Runs on the default show,
// loaded once; between inputs the show goes back to a state saved at
// start-up, which must always restore.
//
// The first byte of the input says how the rest reaches the restore:
//   bits 0-1   0, 1: a state in the short form of snapshot_layout.h (the
//              frame-sized buffers' bytes put back from the start-up state)
//              2: the bytes as they are
//              3: a snapshot file as the seek store keeps it (header and
//              compressed state), unpacked first
//   bits 2-3   the display mode the frame is presented in (3 counts as 0)
// Seeds in the short form are written by `fuzz_seeds --snapshots` from the
// default show played to several times.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/state_archive.h"
#include "loaded_show.h"
#include "shell/seek_store.h"
#include "shell/shell.h"
#include "show/show_state.h"
#include "snapshot_layout.h"

namespace {

constexpr uint32_t kFrameStepMs = 40;

struct Fixture {
    quild::Engine& engine = quild::fuzz::loaded_show();
    uint64_t inputs = 0;
    uint64_t restored = 0;
    std::vector<uint8_t> rest;                   // the state inputs start from
    std::vector<quild::fuzz::BigBuffer> layout;  // its frame-sized buffers, in order
    std::vector<uint8_t> state;                  // scratch: the state restored
    std::vector<uint8_t> saved;                  // scratch: the state saved after it
    std::vector<uint8_t> again;                  // scratch: and saved once more
    std::vector<uint8_t> surface;
};

Fixture& fixture() {
    static Fixture* f = [] {
        auto* fx = new Fixture;
        quild::Engine& engine = fx->engine;
        // A second of the show, so the frames hold pictures rather than zeros.
        for (uint32_t now = 0; now <= 1000; now += kFrameStepMs)
            quild::timeline_frame(engine, now, false);
        fx->rest = quild::save_show_state(engine);
        for (const quild::fuzz::Placed& p :
             quild::fuzz::place_buffers(fx->rest, quild::fuzz::big_buffers(engine)))
            fx->layout.push_back({p.buffer.count, fx->rest.data() + p.at, p.buffer.size});
        fx->surface.assign(size_t(quild::kFrameWidth) * 4 * quild::kFrameHeight, 0);
        engine.surface_pitch = quild::kFrameWidth * 4;
        // How deep the inputs went, for the log: scripts/fuzz checks that the
        // show's seeds restore.
        std::atexit([] {
            std::fprintf(stderr, "fuzz_snapshot: %llu of %llu inputs restored\n",
                         static_cast<unsigned long long>(fixture().restored),
                         static_cast<unsigned long long>(fixture().inputs));
        });
        return fx;
    }();
    return *f;
}

// save_show_state into a buffer that keeps its capacity between inputs.
void save_into(quild::Engine& engine, std::vector<uint8_t>& out) {
    out.clear();
    quild::StateArchive archive(out);
    quild::visit_show_state(engine, archive);
}

// The next frame of the restored show: 40 ms after the show time it stands at.
void run_frame(quild::Engine& engine, std::vector<uint8_t>& surface, int32_t display_mode) {
    const quild::ClockState& clock = engine.clock;
    const uint32_t now = clock.started ? clock.clock_base + uint32_t(clock.show_time) -
                                             uint32_t(clock.start_offset) + kFrameStepMs
                                       : 0;
    quild::timeline_frame(engine, now, false);
    quild::present_frame(engine.frame_buffer.data(), surface.data(), display_mode,
                         engine.surface_pitch);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fixture();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return -1;
    Fixture& fx = fixture();
    quild::Engine& engine = fx.engine;
    const uint8_t* body = data + 1;
    const size_t length = size - 1;
    bool restored = false;
    switch (data[0] & 3) {
        case 2:
            restored = quild::restore_show_state(engine, body, length);
            break;
        case 3: {
            const std::vector<uint8_t> packed(body, body + length);
            restored = quild::unpack_snapshot(packed, fx.state) &&
                       quild::restore_show_state(engine, fx.state.data(), fx.state.size());
            break;
        }
        default:
            quild::fuzz::expand(body, length, fx.layout, fx.state);
            restored = quild::restore_show_state(engine, fx.state.data(), fx.state.size());
            break;
    }
    ++fx.inputs;
    if (restored) {
        ++fx.restored;
        // What a restore accepted saves as a state that restores to itself.
        save_into(engine, fx.saved);
        if (!quild::restore_show_state(engine, fx.saved.data(), fx.saved.size())) __builtin_trap();
        save_into(engine, fx.again);
        if (fx.again != fx.saved) __builtin_trap();
        const int32_t display_mode = (data[0] >> 2 & 3) % 3;
        run_frame(engine, fx.surface, display_mode);
    }
    // Whatever the input did, the show must take its saved state back.
    if (!quild::restore_show_state(engine, fx.rest.data(), fx.rest.size())) __builtin_trap();
    return 0;
}
