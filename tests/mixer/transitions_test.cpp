/*
 * Checks the mixer's transitions by running mix_frame and comparing the frame buffer, pixel by
 * pixel, with a reference picture rebuilt here from the probe patterns, the colour table and fader
 * map 3. Each test builds one engine with transition_engine and reuses it across its cases. Every
 * case sets a transition name and fader through set_transition and mixes with zero ticks, so both
 * decks stay at tick 0. Random transitions are matched by handing the reference a copy of the
 * engine's generator and by counting the draws mix_frame took. Further tests cover fader clamping,
 * map slot reduction and inversion, unknown names, the replay ring, empty decks and the level
 * table.
 */
#include "mixer/transitions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "mixer/blend.h"
#include "mixer/mixer.h"
#include "mixer/test_effects.h"
#include "core/vector_paths.h"
#include "show/engine.h"

namespace quild {
namespace {

using testing::probe_pixel;

// Fixture: probe_a (pattern 1) on the down deck and probe_b (pattern 2) on the
// up deck, both at tick 0; colour table T[k][v] = v * k / 127; fader map 3
// holds (3x + 5y) mod 256; the frame starts as 0xAB0000FF everywhere so that
// the kept fourth byte of blended pixels is visible.
constexpr uint32_t kStartPixel = 0xAB0000FFu;
// Slot of the map built by transition_engine; numbers that reduce to it, such as 23 or -17, read
// the same map.
constexpr int32_t kMapSlot = 3;

// Value of fader map 3 at (x, y); for example (0, 0) gives 0 and (40, 0) gives 120, which the map
// tests compare against a fader of 100.
uint8_t map_value(int32_t x, int32_t y) {
    return uint8_t((3 * x + 5 * y) & 0xFF);
}
// Row k scales v by k / 127 with truncation, so row 127 returns v unchanged and row 0 returns 0; k
// = 64, v = 200 gives 12800 / 127 = 100.
uint8_t table_value(int32_t k, int32_t v) {
    return uint8_t(v * k / 127);
}

// load_probe_table runs first because, with no pack behind it, it leaves the colour table and maps
// unloaded and clears the load status. The table and map 3 are then written by hand, so the
// reference functions below can recompute every value.
std::unique_ptr<Engine> transition_engine() {
    testing::reset_probes();
    auto engine = std::make_unique<Engine>();
    allocate_frames(*engine);
    testing::load_probe_table(*engine);  // no pack: the colour table and maps are set below
    init_mixer_buffers(engine->mixer);
    reset_mixer_state(engine->mixer);
    engine->mixer.colour_table.resize(128 * 256);
    for (int32_t k = 0; k < 128; ++k)
        for (int32_t v = 0; v < 256; ++v)
            engine->mixer.colour_table[size_t(k) * 256 + v] = table_value(k, v);
    Image& map = engine->mixer.fader_maps[kMapSlot];
    map.kind = kImageGrey;
    map.width = kFrameWidth;
    map.height = kFrameHeight;
    map.grey.resize(kFramePixels);
    for (int32_t y = 0; y < kFrameHeight; ++y)
        for (int32_t x = 0; x < kFrameWidth; ++x)
            map.grey[size_t(y) * kFrameWidth + x] = map_value(x, y);
    engine->mixer.fader_map_num = kMapSlot;
    assign_effect(engine->mixer, mixer_frames(*engine), "down", "probe_a");
    assign_effect(engine->mixer, mixer_frames(*engine), "up", "probe_b");
    std::fill(engine->frame_buffer.begin(), engine->frame_buffer.end(), kStartPixel);
    return engine;
}

// snprintf truncates a name too long for transition_name. The fader is stored exactly as given,
// with no clamping, which FaderOutsideItsRangeIsClampedWhereRead relies on.
void set_transition(Engine& engine, const char* name, int32_t fader) {
    std::snprintf(engine.mixer.state.transition_name, sizeof engine.mixer.state.transition_name,
                  "%s", name);
    engine.mixer.state.cross_fade = fader;
}

// Reference pictures, written pixel by pixel from the transitions' rules.
uint32_t down_px(int32_t x, int32_t y) {
    // probe_a at tick 0, because every mix here except the one in the empty-deck test passes zero
    // ticks.
    return probe_pixel(1, 0, x, y);
}
uint32_t up_px(int32_t x, int32_t y) {
    return probe_pixel(2, 0, x, y);
}
// Byte c of a pixel, counting from the low byte; c runs from 0 to 2 for the three colour channels.
uint32_t channel(uint32_t p, int c) {
    return (p >> (8 * c)) & 0xFF;
}

// Each of the three low channels is table(k_down, d) plus, when with_up is set, table(k_up, u),
// kept to 8 bits. The top byte comes from kStartPixel. Example: k_up 64, k_down 63, u 200 and d
// 100 give 100 + 49 = 149.
uint32_t blend_px(int32_t k_up, int32_t k_down, uint32_t u, uint32_t d, bool with_up) {
    uint32_t out = kStartPixel & 0xFF000000u;
    for (int c = 0; c < 3; ++c) {
        uint32_t v = table_value(k_down, int32_t(channel(d, c)));
        if (with_up) v += table_value(k_up, int32_t(channel(u, c)));
        out |= (v & 0xFF) << (8 * c);
    }
    return out;
}

// The up pixel's channel sum divided by 6 lies in 0 to 127 and is added to f - 128. A fader of 255
// therefore reaches at least 127 and clamps to 127 everywhere, while a fader of 0 reaches at most
// -1 and clamps to 0.
int32_t luma_weight(int32_t f, uint32_t u) {
    const int32_t sum = int32_t(channel(u, 0) + channel(u, 1) + channel(u, 2));
    return std::clamp(f - 128 + sum / 6, 0, 127);
}

// Frame row y made of `top` rows s.. and then `bottom` rows 0..
uint32_t pushed(bool down_on_top, int32_t s, int32_t x, int32_t y) {
    const bool from_top = y < kFrameHeight - s;
    const int32_t sy = from_top ? y + s : y - (kFrameHeight - s);
    return from_top == down_on_top ? down_px(x, sy) : up_px(x, sy);
}

// Every transition except shift1, shift2, luma_key and shade shows a deck picture unchanged at
// fader 0 or 255 and takes no draw from rng; those four apply their usual rule at the ends as
// well.
std::vector<uint32_t> reference(const std::string& name, int32_t f, bool outline, Rng& rng) {
    std::vector<uint32_t> out(kFramePixels);
    auto fill = [&](auto pixel) {
        for (int32_t y = 0; y < kFrameHeight; ++y)
            for (int32_t x = 0; x < kFrameWidth; ++x)
                out[size_t(y) * kFrameWidth + x] = pixel(x, y);
    };
    const bool ends_direct =
        name != "shift1" && name != "shift2" && name != "luma_key" && name != "shade";
    if (ends_direct && (f == 0 || f == 255)) {
        fill([&](int32_t x, int32_t y) { return f == 0 ? down_px(x, y) : up_px(x, y); });
        return out;
    }
    if (name == "cross") {
        fill([&](int32_t x, int32_t y) {
            // The two weights always sum to 127; at f = 128 they are 64 for the up deck and 63 for
            // the down deck.
            return blend_px(f / 2, 127 - f / 2, up_px(x, y), down_px(x, y), true);
        });
    } else if (name == "strobo") {
        // One draw picks the deck for the whole frame: down when the draw mod 256 exceeds f, so
        // higher faders favour the up picture.
        const bool down = rng_next(rng) % 256 > f;
        fill([&](int32_t x, int32_t y) { return down ? down_px(x, y) : up_px(x, y); });
    } else if (name == "stripe" || name == "fat_stripe") {
        // stripe draws once for each of 480 one-row bands and fat_stripe once for each of 60
        // eight-row bands, matching the draw counts in the test below.
        const int32_t band = name == "stripe" ? 1 : 8;
        std::vector<bool> down(kFrameHeight / band);
        for (size_t b = 0; b < down.size(); ++b) down[b] = rng_next(rng) % 256 > f;
        fill([&](int32_t x, int32_t y) {
            return down[size_t(y / band)] ? down_px(x, y) : up_px(x, y);
        });
    } else if (name == "shift1") {
        // Below 128 the down picture lies on top and s grows to 240 at f = 127. From 128 the up
        // picture lies on top and s shrinks from 480 to 0, so f = 128 shows only the down picture.
        // Example: f = 200 gives s = 55 * 480 / 127 = 207.
        const bool low = f < 128;
        const int32_t s = low ? f * 240 / 127 : (255 - f) * 480 / 127;
        fill([&](int32_t x, int32_t y) { return pushed(low, s, x, y); });
    } else if (name == "shift2") {
        // The down picture stays on top while s runs from 0 to 480, so f = 128 splits the frame at
        // row 240 and f = 255 shows only the up picture.
        fill([&](int32_t x, int32_t y) { return pushed(true, f * 480 / 255, x, y); });
    } else if (name == "map") {
        fill([&](int32_t x, int32_t y) {
            const int32_t m = map_value(x, y);
            // With the outline on, an interior pixel whose map value is at least f and that has a
            // 4-neighbour below f becomes 0, which is black with a zero top byte. Border rows and
            // columns never get an outline.
            if (outline && x >= 1 && x <= 638 && y >= 1 && y <= 478 && m >= f &&
                (map_value(x - 1, y) < f || map_value(x + 1, y) < f || map_value(x, y - 1) < f ||
                 map_value(x, y + 1) < f))
                return 0u;
            return m < f ? up_px(x, y) : down_px(x, y);
        });
    } else if (name == "luma_key" || name == "shade") {
        // Both take their weight from the up pixel; shade drops the up term, leaving only the down
        // picture scaled by 127 - k.
        fill([&](int32_t x, int32_t y) {
            const int32_t k = luma_weight(f, up_px(x, y));
            return blend_px(k, 127 - k, up_px(x, y), down_px(x, y), name == "luma_key");
        });
    } else if (name == "1stripe") {
        // The end faders returned earlier, so h is at most 477 and the modulus 479 - h is at least
        // 2. Example: f = 128 gives h = 240 and top = draw % 239.
        const int32_t h = f * 479 / 255;
        const int32_t top = rng_next(rng) % (479 - h);
        fill([&](int32_t x, int32_t y) {
            return y >= top && y < top + h ? up_px(x, y) : down_px(x, y);
        });
    }
    return out;
}

// Steps a copy of the starting generator until its state equals the engine's state after the mix
// and returns how many draws that took, or -1 if 1000 draws never reach it; the 480 draws of
// stripe fit well inside this.
int draws_between(Rng before, const Rng& after) {
    for (int n = 0; n <= 1000; ++n) {
        if (before.state == after.state) return n;
        rng_next(before);
    }
    return -1;
}

TEST(Transitions, EveryTransitionMatchesItsReferenceAndDrawCount) {
    struct Case {
        const char* name;
        int mid_draws;  // generator draws per frame between the fader ends
    };
    const Case cases[] = {{"cross", 0},  {"strobo", 1}, {"stripe", 480}, {"fat_stripe", 60},
                          {"shift1", 0}, {"shift2", 0}, {"map", 0},      {"luma_key", 0},
                          {"shade", 0},  {"1stripe", 1}};
    // The faders cover both ends, the 127/128 boundary where shift1 switches rule, and values in
    // between. The generator carries over from case to case.
    const int32_t faders[] = {0, 1, 2, 127, 128, 200, 254, 255};
    auto engine = transition_engine();
    for (const Case& c : cases) {
        for (int32_t f : faders) {
            // The blends run once per vector path the CPU has (and once scalar);
            // "map" runs with and without its outline.
            const std::string name = c.name;
            const bool blends = name == "cross" || name == "luma_key" || name == "shade";
            // The variants run from 0 to best_drawing_path() for the blends, 0 and 1 for map, and
            // only 0 for the rest, whose variant 1 the continue skips.
            for (int variant = 0; variant <= (blends ? best_drawing_path() : 1); ++variant) {
                const bool outline = name == "map" && variant == 1;
                if (!blends && !outline && variant == 1) continue;
                engine->mixer.blend_path_limit = uint8_t(blends ? variant : 255);
                SCOPED_TRACE(name + " at " + std::to_string(f) + " variant " +
                             std::to_string(variant));
                std::fill(engine->frame_buffer.begin(), engine->frame_buffer.end(), kStartPixel);
                set_transition(*engine, c.name, f);
                engine->mixer.state.fader_outline = outline ? 1 : 0;
                // The reference consumes expected_rng from the engine's current state, so its
                // random choices match only if mix_frame makes the same draws in the same order;
                // before is kept so those draws can be counted.
                Rng expected_rng = engine->rng;
                const Rng before = engine->rng;
                const std::vector<uint32_t> want = reference(c.name, f, outline, expected_rng);
                mix_frame(engine->mixer, mixer_frames(*engine), 0);
                const bool at_end = f == 0 || f == 255;
                EXPECT_EQ(draws_between(before, engine->rng), at_end ? 0 : c.mid_draws);
                // bad holds the first mismatching index plus one, so 0 means the frames agree.
                // gtest evaluates the streamed message only on failure, so bad - 1 is read only
                // when bad is at least 1.
                size_t bad = 0;
                for (size_t i = 0; i < kFramePixels && bad == 0; ++i)
                    if (engine->frame_buffer[i] != want[i]) bad = i + 1;
                EXPECT_EQ(bad, 0u) << "first differing pixel " << bad - 1 << ": got " << std::hex
                                   << engine->frame_buffer[bad - 1] << " want " << want[bad - 1];
            }
        }
    }
}

// The outline of "map" is drawn by a loop compiled for each drawing path;
// every path draws the reference's outline.
TEST(Transitions, MapOutlineMatchesItsReferenceOnEveryDrawingPath) {
    auto engine = transition_engine();
    for (int32_t f : {1, 128, 254}) {
        for (uint8_t path = kBlendScalar; path <= best_drawing_path(); ++path) {
            SCOPED_TRACE("fader " + std::to_string(f) + " path " + std::to_string(path));
            std::fill(engine->frame_buffer.begin(), engine->frame_buffer.end(), kStartPixel);
            set_transition(*engine, "map", f);
            engine->mixer.state.fader_outline = 1;
            Rng expected_rng = engine->rng;
            const std::vector<uint32_t> want = reference("map", f, true, expected_rng);
            // The reference was built before this limit lowers the drawing path for one mix;
            // raising it back to kBlendAvx512 right after keeps later mixes from being held to the
            // lower path.
            set_drawing_path_limit(path);
            mix_frame(engine->mixer, mixer_frames(*engine), 0);
            set_drawing_path_limit(kBlendAvx512);
            size_t bad = 0;
            for (size_t i = 0; i < kFramePixels && bad == 0; ++i)
                if (engine->frame_buffer[i] != want[i]) bad = i + 1;
            EXPECT_EQ(bad, 0u) << "first differing pixel " << bad - 1;
        }
    }
}

// A stored 300 must read as 255, and -5 and INT32_MIN as 0. With table rows 127 and 0, the blend
// then equals one deck's picture exactly. Only the low 24 bits are compared because the blend
// keeps the top byte 0xAB, and probe pixels already have a zero top byte.
TEST(Transitions, FaderOutsideItsRangeIsClampedWhereRead) {
    auto engine = transition_engine();
    const struct {
        int32_t stored;
        bool shows_up;
    } cases[] = {{300, true}, {-5, false}, {INT32_MIN, false}};
    for (const auto& c : cases) {
        set_transition(*engine, "luma_key", c.stored);
        mix_frame(engine->mixer, mixer_frames(*engine), 0);
        EXPECT_EQ(engine->mixer.state.cross_fade, c.stored);  // the variable stays as set
        // luma_key gives weight 127 everywhere at 255 (the up picture), 0 at 0.
        EXPECT_EQ(engine->frame_buffer[0] & 0xFFFFFF,
                  c.shows_up ? up_px(0, 0) : down_px(0, 0) & 0xFFFFFF)
            << c.stored;
    }
}

// Each case uses fader 100. 23 and 2000000003 are stored back as 3, and -37 becomes -17, a
// remainder that keeps its sign, while -17 is stored unchanged; all of them read slot 3. Pixel 0
// has map value 0 < 100 and shows the up deck, while pixel 40 has 120 and shows the down deck.
TEST(Transitions, MapReducesNumberAndReadsEmptySlotsAsZeros) {
    auto engine = transition_engine();
    const struct {
        int32_t number;
        int32_t stored_after;
    } cases[] = {{23, 3}, {-17, -17}, {-37, -17}, {2000000003, 3}};
    for (const auto& c : cases) {
        set_transition(*engine, "map", 100);
        engine->mixer.fader_map_num = c.number;
        mix_frame(engine->mixer, mixer_frames(*engine), 0);
        EXPECT_EQ(engine->mixer.fader_map_num, c.stored_after) << c.number;
        // slot 3 holds the map; -17 reads slot 3 too ((-17 % 20) + 20) % 20 = 3
        EXPECT_EQ(engine->frame_buffer[0], map_value(0, 0) < 100 ? up_px(0, 0) : down_px(0, 0));
        EXPECT_EQ(engine->frame_buffer[40], map_value(40, 0) < 100 ? up_px(40, 0) : down_px(40, 0));
    }
    // Slot 5 is empty: all zeros, so every pixel is below any fader above 0.
    engine->mixer.fader_map_num = 5;
    // Turning the outline on changes nothing here: an outline pixel needs a map value of at least
    // the fader, and this slot holds only zeros.
    engine->mixer.state.fader_outline = 1;
    mix_frame(engine->mixer, mixer_frames(*engine), 0);
    for (int32_t i : {0, 1000, 307199}) EXPECT_EQ(engine->frame_buffer[i], up_px(i % 640, i / 640));
}

TEST(Transitions, InversionHappensOnceAndEmptyOrStrangeSlotsAreSafe) {
    auto engine = transition_engine();
    // Inversion runs although "nothing" matches no transition. The flag is cleared after one mix,
    // so the second mix leaves map 3 inverted only once.
    set_transition(*engine, "nothing", 0);
    engine->mixer.state.fader_invert = 1;
    mix_frame(engine->mixer, mixer_frames(*engine), 0);
    EXPECT_EQ(engine->mixer.state.fader_invert, 0);
    EXPECT_EQ(engine->mixer.fader_maps[kMapSlot].grey[7], uint8_t(~map_value(7, 0)));
    mix_frame(engine->mixer, mixer_frames(*engine), 0);
    EXPECT_EQ(engine->mixer.fader_maps[kMapSlot].grey[7], uint8_t(~map_value(7, 0)));
    // -17 names slot 3 as well; an empty slot has nothing to invert.
    for (int32_t number : {-17, 8, INT32_MIN}) {
        engine->mixer.fader_map_num = number;
        engine->mixer.state.fader_invert = 1;
        mix_frame(engine->mixer, mixer_frames(*engine), 0);
        EXPECT_EQ(engine->mixer.state.fader_invert, 0);
        EXPECT_EQ(engine->mixer.fader_map_num, number);
    }
    // -17 inverted slot 3 a second time, while 8 and INT32_MIN (slot 12) named empty slots, so
    // grey[7] is back to its original value. Inversion never rewrites fader_map_num, unlike the
    // map transition.
    EXPECT_EQ(engine->mixer.fader_maps[kMapSlot].grey[7], map_value(7, 0));
}

TEST(Transitions, UnknownNamesAndEmptyRingEntriesKeepTheFrame) {
    auto engine = transition_engine();
    set_transition(*engine, "Cross", 0);  // names compare case-sensitively
    mix_frame(engine->mixer, mixer_frames(*engine), 0);
    EXPECT_EQ(engine->frame_buffer[123], kStartPixel);

    // Ring: "shift2" then seven empty entries; seq_play replays one per frame.
    std::strcpy(engine->mixer.state.ring[0], "shift2");
    // The shown picture is shift2's, not that of the unknown "Cross", so the transition comes from
    // the ring entry at ring_read. Eight mixes bring ring_read from 0 back to 0, and the seven
    // empty entries leave the frame untouched.
    engine->mixer.state.seq_play = 1;
    engine->mixer.state.cross_fade = 255;
    mix_frame(engine->mixer, mixer_frames(*engine), 0);
    EXPECT_EQ(engine->frame_buffer[123], up_px(123, 0));
    EXPECT_EQ(engine->mixer.state.ring_read, 1);
    std::fill(engine->frame_buffer.begin(), engine->frame_buffer.end(), kStartPixel);
    for (int i = 1; i < 8; ++i) mix_frame(engine->mixer, mixer_frames(*engine), 0);
    EXPECT_EQ(engine->frame_buffer[123], kStartPixel);
    EXPECT_EQ(engine->mixer.state.ring_read, 0);
}

TEST(Transitions, EmptyDecksShowBlackAndTicksReachBothDecksFirst) {
    auto engine = transition_engine();
    // With deck 1 cleared the up side has nothing to render, and shift2 at 255 shows only the up
    // side, so pixel 5000 is 0.
    engine->mixer.decks[1] = Deck{};
    set_transition(*engine, "shift2", 255);
    mix_frame(engine->mixer, mixer_frames(*engine), 0);
    EXPECT_EQ(engine->frame_buffer[5000], 0u);

    testing::probe_log().clear();
    set_transition(*engine, "cross", 0);
    // cross at fader 0 shows the down deck directly. The log shows the 3-tick advance happens
    // before the render, which then draws probe_a at tick 3; pixel 5000 is at x 520, y 7.
    mix_frame(engine->mixer, mixer_frames(*engine), 3);
    const auto& log = testing::probe_log();
    ASSERT_EQ(log.size(), 2u);  // advance deck 0 (deck 1 is empty), render deck 0
    EXPECT_EQ(log[0].message, kMsgAdvance);
    EXPECT_EQ(log[0].ticks, 3);
    EXPECT_EQ(log[1].message, kMsgRender);
    EXPECT_EQ(engine->frame_buffer[5000], probe_pixel(1, 3, 5000 % 640, 5000 / 640));
}

TEST(Transitions, LevelTableRows) {
    std::array<int32_t, 2304> table{};
    // The table has 3 * 768 entries. The cases pin zeros up to index 773, a step to 256 at index
    // 774, and 127 * 256 from 1535 to the end; these are multiples of 256, like the k * 256 row
    // starts of the colour table.
    build_level_table(table);
    const struct {
        size_t index;
        int32_t offset;
    } cases[] = {{0, 0},     {767, 0},          {768, 0},          {773, 0},
                 {774, 256}, {1535, 127 * 256}, {1536, 127 * 256}, {2303, 127 * 256}};
    for (const auto& c : cases) EXPECT_EQ(table[c.index], c.offset) << c.index;
}

}  // namespace
}  // namespace quild
