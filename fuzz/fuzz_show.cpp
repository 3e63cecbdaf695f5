// A whole show: the input is the score of a small valid pack (colour table,
// start-up image, one fader map), run headless from display set-up to the
// end, at most 8 frames at 12 frames per second of virtual time. The effect
// table holds "black" only, so that every input runs in milliseconds; the
// effects are the dispatch target's.
#include <cstdint>
#include <memory>
#include <vector>

#include "show/engine.h"
#include "effects/effects.h"
#include "fuzz_support.h"
#include "platform/headless/headless_platform.h"
#include "resources/image_encode.h"
#include "shell/run.h"

namespace {

std::vector<quild::PackMember> fixed_members() {
    quild::Image splash;
    splash.kind = quild::kImageGrey;
    splash.width = splash.height = 8;
    splash.grey.assign(64, 0x80);
    quild::Image map;
    map.kind = quild::kImageGrey;
    map.width = 640;
    map.height = 480;
    map.grey.resize(640 * 480);
    for (size_t i = 0; i < map.grey.size(); ++i) map.grey[i] = uint8_t(i % 640 * 255 / 639);
    // Row k weighs a value by k / 127, so two contributions add up to at most 255.
    std::vector<uint8_t> table(128 * 256);
    for (int k = 0; k < 128; ++k)
        for (int v = 0; v < 256; ++v) table[size_t(k) * 256 + v] = uint8_t(v * k / 127);
    return {{"coltab.dat", table},
            {"quild\\splash\\head.tga", quild::encode_tga(splash)},
            {"quild\\map\\00.jpg", quild::encode_jpeg(map, 90)}};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::vector<quild::PackMember> fixed = fixed_members();
    std::vector<quild::PackMember> members = fixed;
    members.push_back({"quild\\run.txt", std::vector<uint8_t>(data, data + size)});
    const std::string& path = quild::fuzz::scratch_path("quild_fuzz_show");
    quild::fuzz::write_pack(path, members);

    auto engine = std::make_unique<quild::Engine>();
    engine->pack.path = path;
    engine->mixer.effects = {{quild::find_effect("black"), "black", 1}};
    quild::platform::HeadlessOptions headless;
    headless.fps = 12;
    quild::platform::HeadlessPlatform platform(headless);
    quild::ShowOptions options;
    options.soundtrack = "/nonexistent/none.mp3";
    options.max_frames = 8;
    quild::run_show(*engine, platform, options);
    return 0;
}
