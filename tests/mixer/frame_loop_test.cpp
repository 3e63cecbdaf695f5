// The whole frame loop, headless: a score puts two test effects on the decks
// and sweeps every transition, variable and mixer action, then ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "mixer/test_effects.h"
#include "platform/headless/frame_sink.h"
#include "platform/headless/headless_platform.h"
#include "resources/image_encode.h"
#include "shell/run.h"
#include "show/engine.h"
#include "support/pack_fixture.h"

namespace quild {
namespace {

// Show times (ms) of the score's events; the headless timer runs at 100 fps,
// so timeline frames come at 0, 10, 20, ... ms.
const char kScore[] =
    "# every transition, variable and mixer action once\n"
    "00:00:00.000,start\n"
    "00:00:00.000,effect,down,probe_a\n"
    "00:00:00.000,effect,up,probe_b\n"
    "00:00:00.050,fader,cross\n"
    "00:00:00.050,value,cross_fade,100\n"
    "00:00:00.100,fader,strobo\n"
    "00:00:00.150,fader,stripe\n"
    "00:00:00.200,fader,fat_stripe\n"
    "00:00:00.250,fader,shift1\n"
    "00:00:00.300,fader,shift2\n"
    "00:00:00.350,fader,map\n"
    "00:00:00.350,value,fader_map_num,23\n"
    "00:00:00.400,value,fader_outline,1\n"
    "00:00:00.450,value,fader_invert,1\n"
    "00:00:00.500,fader,luma_key\n"
    "00:00:00.550,fader,shade\n"
    "00:00:00.600,fader,1stripe\n"
    "00:00:00.650,midi,101,64\n"
    "00:00:00.700,key_down,up,Q\n"
    "00:00:00.710,key_up,downup,lctrl W\n"
    "00:00:00.720,mouse_position,320,-5\n"
    "00:00:00.730,mouse_buttons,1,0\n"
    "00:00:00.750,mixer,swap_effects\n"
    "00:00:00.800,mixer,copy_effect_up\n"
    "00:00:00.850,mixer,copy_effect_down\n"
    "00:00:00.900,mixer,init_down_effect\n"
    "00:00:00.950,mixer,init_up_effect\n"
    "00:00:01.000,mixer,init_downup_effect\n"
    "00:00:01.050,value,seq_play,1\n"
    "00:00:01.200,value,seq_play,0\n"
    "00:00:01.250,fader,no_such_transition\n"
    "00:00:01.300,end\n"
    "EOF\n";

// Fader map 3: left half 40, right half 200 (flat 8 x 8 blocks, so the JPEG
// decodes exactly); a blending colour table T[k][v] = v * k / 127.
std::vector<PackMember> show_pack() {
    Image map;
    map.kind = kImageGrey;
    map.width = kFrameWidth;
    map.height = kFrameHeight;
    map.grey.resize(kFramePixels);
    for (size_t i = 0; i < kFramePixels; ++i) map.grey[i] = i % kFrameWidth < 320 ? 40 : 200;
    std::vector<uint8_t> table(128 * 256);
    for (int k = 0; k < 128; ++k)
        for (int v = 0; v < 256; ++v) table[size_t(k) * 256 + v] = uint8_t(v * k / 127);
    Image splash;
    splash.kind = kImageGrey;
    splash.width = splash.height = 8;
    splash.grey.assign(64, 0x90);
    return {{"quild\\run.txt", pack_bytes(kScore)},
            {"coltab.dat", table},
            {"quild\\splash\\head.tga", encode_tga(splash)},
            {"quild\\map\\03.jpg", encode_jpeg(map, 100)}};
}

uint64_t fnv1a(const std::vector<uint64_t>& values) {
    uint64_t h = 0xcbf29ce484222325ull;
    for (uint64_t v : values)
        for (int b = 0; b < 8; ++b) h = (h ^ ((v >> (8 * b)) & 0xFF)) * 0x100000001b3ull;
    return h;
}

TEST(FrameLoop, ScoreSweepsTheMixerHeadless) {
    testing::reset_probes();
    TempPack pack(show_pack());
    auto engine = std::make_unique<Engine>();
    engine->pack.path = pack.path;
    engine->mixer.effects = testing::probe_table();
    platform::HashSink sink;
    platform::HeadlessOptions headless;
    headless.sink = &sink;
    platform::HeadlessPlatform platform(headless);
    ShowOptions options;
    options.soundtrack = "none.mp3";
    ASSERT_EQ(run_show(*engine, platform, options), 0) << engine->status.first_error;

    // The map decoded exactly, and the one inversion request flipped it once.
    EXPECT_EQ(engine->mixer.fader_maps[3].grey[10], uint8_t(~40));
    EXPECT_EQ(engine->mixer.fader_maps[3].grey[630], uint8_t(~200));

    // Every "value" entry, from the score and recorded, by time.
    std::vector<std::tuple<int32_t, std::string, bool>> values;
    for (const SequenceEntry* e = &engine->sequence.first; e != engine->sequence.end; e = e->next) {
        EXPECT_EQ(e->fired, 1) << e->time << " " << e->name;
        if (std::string(e->name) == "value") values.emplace_back(e->time, e->argument, e->fired);
    }
    std::sort(values.begin(), values.end());
    const std::vector<std::tuple<int32_t, std::string, bool>> expected = {
        {0, "cross_fade,0", true},       {0, "fader_invert,0", true},
        {0, "fader_map_num,0", true},    {0, "fader_outline,0", true},
        {0, "seq_play,0", true},         {50, "cross_fade,100", true},
        {350, "fader_map_num,23", true}, {360, "fader_map_num,3", true},  // reduced by map
        {400, "fader_outline,1", true},  {450, "fader_invert,1", true},
        {460, "fader_invert,0", true},  // cleared by the mixer
        {660, "cross_fade,128", true},  // moved by MIDI
        {1050, "seq_play,1", true},      {1200, "seq_play,0", true},
    };
    EXPECT_EQ(values, expected);

    // Decks at the end: swap put probe_b down, copy_effect_up copied it up, so
    // both run probe_b. init_downup_effect at 1000 ms reset both before that
    // frame's advance (one tick, 990 -> 1000 ms), then 15 more ticks to 1300 ms.
    EXPECT_EQ(engine->mixer.decks[0].effect, 1);
    EXPECT_EQ(engine->mixer.decks[1].effect, 1);
    EXPECT_EQ(testing::deck_state(*engine, 0).ticks, 16);
    EXPECT_EQ(testing::deck_state(*engine, 1).ticks, 16);

    // Splash frame, then timeline frames at 0, 10, ..., 1300 ms (frame i at
    // (i - 1) * 10 ms).
    const std::vector<uint64_t>& hashes = sink.hashes();
    ASSERT_EQ(hashes.size(), 132u);
    // From 1250 ms no transition matches: the picture of 1240 ms stands still
    // although the decks keep moving.
    for (size_t i = 126; i < hashes.size(); ++i) EXPECT_EQ(hashes[i], hashes[125]) << i;
    EXPECT_NE(hashes[124], hashes[125]);
    // Regression pin of every presented frame of this fixture (score, pack and
    // probe effects above).
    EXPECT_EQ(fnv1a(hashes), 10362005449773811774ull);
}

}  // namespace
}  // namespace quild
