// A small show for driving the whole run on the headless platform.
//
// The pack holds the given score as "quild\run.txt", a zero colour table and a
// 4 x 4 grey start-up image. The engine's effect table holds one probe effect,
// "probe", which counts its loads and keeps the tick count of every advance
// message; `on_advance` lets a test act from inside a frame (e.g. stall the
// clock). The platform logs every call.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "effect_api/effect.h"
#include "effect_api/effect_adapter.h"
#include "platform/headless/headless_platform.h"
#include "resources/image_encode.h"
#include "shell/run.h"
#include "show/engine.h"
#include "support/pack_fixture.h"

namespace quild::testing {

struct ProbeRecord {
    int32_t loads = 0;
    std::size_t log_size_at_load = 0;  // platform calls made before the load
    std::vector<int32_t> advance_ticks;
    std::vector<int32_t> advance_show_times;
    std::function<void(Engine&)> on_advance;
    Engine* engine = nullptr;  // the show the probe runs in (effects are not told)
};

inline ProbeRecord& probe_record() {
    static ProbeRecord record;
    return record;
}

struct ShowProbe {
    struct State {
        int32_t unused;
    };
    static void on_load(NoShared&, const LoadContext&) {
        ProbeRecord& r = probe_record();
        ++r.loads;
        auto* headless =
            r.engine ? dynamic_cast<platform::HeadlessPlatform*>(r.engine->platform) : nullptr;
        r.log_size_at_load = headless ? headless->log().size() : 0;
    }
    static void on_advance(State&, NoShared&, FrameContext& frame) {
        ProbeRecord& r = probe_record();
        r.advance_ticks.push_back(frame.ticks);
        r.advance_show_times.push_back(frame.show_time);
        if (r.on_advance && r.engine) r.on_advance(*r.engine);
    }
};
inline constexpr EffectEntry probe_entry = effect_entry<ShowProbe>();

inline std::vector<PackMember> show_members(const std::string& score) {
    Image splash;
    splash.kind = kImageGrey;
    splash.width = splash.height = 4;
    splash.grey.assign(16, 0x80);
    return {
        {"quild\\run.txt", pack_bytes(score)},
        {"coltab.dat", std::vector<uint8_t>(128 * 256, 0)},
        {"quild\\splash\\head.tga", encode_tga(splash)},
    };
}

struct ShowRun {
    TempPack pack;
    std::unique_ptr<Engine> engine = std::make_unique<Engine>();
    platform::HeadlessPlatform platform;
    ShowOptions options;

    explicit ShowRun(const std::string& score, platform::HeadlessOptions headless = {},
                     std::vector<PackMember> members = {})
        : pack(members.empty() ? show_members(score) : members),
          platform(with_log(std::move(headless))) {
        probe_record() = ProbeRecord{};
        probe_record().engine = engine.get();
        engine->pack.path = pack.path;
        engine->mixer.effects = {EffectRow{&probe_entry, "probe", 1}};
        options.soundtrack = "music.mp3";
    }

    int run() { return run_show(*engine, platform, options); }

    // The platform log with the per-frame calls folded into "frame" lines.
    std::vector<std::string> outline() const {
        std::vector<std::string> out;
        for (const std::string& line : platform.log()) {
            bool frame_call = line == "lock" || line == "unlock" || line.rfind("flip", 0) == 0;
            if (!frame_call) {
                out.push_back(line);
            } else if (line == "lock" && (out.empty() || out.back() != "frames")) {
                out.push_back("frames");
            }
        }
        return out;
    }

  private:
    static platform::HeadlessOptions with_log(platform::HeadlessOptions o) {
        o.log_calls = true;
        return o;
    }
};

}  // namespace quild::testing
