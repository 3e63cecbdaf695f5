// The tower effect on a generated pack: frames against a reference built from
// the decoded members (photograph band, signal, slices, snow fill, burn), the
// slice, signal and burn state machine, keys Q and W, and wrong-sized members.
#include <gtest/gtest.h>

#include <cstring>

#include "effects/effect_call_fixture.h"
#include "effects/rot_tower_headrot_fface_pack.h"
#include "support/pack_fixture.h"

namespace quild {
namespace {

// slice_y holds each slice's position, drawn with top at slice_y - 1500; slice_speed is rows per
// tick (1 or 2); burn_level rises 8 per advance message while burn is set; tick_byte counts ticks
// mod 256; signal_level steps 2 per tick from 8 to 254; alt_mask selects the second mask and the
// other snow half.
struct TowerBlock {
    float slice_y[16];
    float slice_speed[16];
    int32_t burn_level;
    uint8_t tick_byte;
    uint8_t alt_mask;
    uint8_t signal_level;
    uint8_t burn;
};

class TowerEffect : public test::EffectCallFixture<TowerBlock> {
  protected:
    static void SetUpTestSuite() {
        // TV members supply the tvnoise picture the snow is read from.
        std::vector<PackMember> members = test::tv_members();
        for (PackMember& m : test::tower_members()) members.push_back(m);
        pack_ = new TempPack(members);
        load_error_ = show_.load(pack_->path, {"quild_tower"});
        for (int i = 0; i < 2; ++i)
            masks_[i] = test::reference_image(
                pack_->path, i ? "quild\\tower\\mask_!.jpg" : "quild\\tower\\mask_.jpg");
        tower_ = test::reference_image(pack_->path, "quild\\tower\\tower.tga");
        off_x_ = test::reference_image(pack_->path, "quild\\tower\\off_x_.jpg");
        off_y_ = test::reference_image(pack_->path, "quild\\tower\\off_y_.jpg");
        signal_ = test::reference_image(pack_->path, "quild\\tower\\signal_.jpg");
        rellg_ = test::reference_image(pack_->path, "quild\\tower\\rellg.jpg");
        photo_ = test::reference_image(pack_->path, "quild\\doc\\rell.jpg");
    }
    static void TearDownTestSuite() { delete pack_; }

    // The frame the effect should draw for `s`, drawing from a copy of `rng`.
    static std::vector<uint32_t> reference(const TowerBlock& s, Rng rng) {
        // First draw: a snow row 0-499 in tvnoise, moved down 500 rows when alt_mask is set.
        const uint8_t* snow = show_.picture("quild\\tv\\tvnoise.jpg").grey.data() +
                              size_t(rng_next(rng) % 500 + (s.alt_mask ? 500 : 0)) * 640;
        const int32_t b = rng_next(rng) % 256;
        // Second draw b sets the photograph band width e: 110 gives 27 (mask in 111-136), 200
        // gives 64 - 50 = 14, 0 gives an empty band, 128 the widest (32).
        const int32_t e = b < 128 ? b / 4 : 64 - b / 4;
        std::vector<uint32_t> f(kFramePixels, 0);
        auto put = [&](int32_t x, int32_t y, uint32_t p) {
            if (x >= 0 && x < 640 && y >= 0 && y < 480) f[size_t(y) * 640 + x] = p;
        };
        for (size_t i = 0; i < kFramePixels; ++i) {
            const int32_t m = masks_[s.alt_mask].grey[i];
            if (m > b && m < b + e) f[i] = photo_.colour[i];
        }
        // Signal top follows slice 3: 1900.5 gives 1900 - 1702 = 198; marker 0x020202 is replaced
        // by snow below.
        const int32_t signal_top = int32_t(s.slice_y[3]) - 1702;
        for (int32_t y = 0; y < 400; ++y)
            for (int32_t x = 0; x < 400; ++x) {
                const int32_t c = signal_.grey[size_t(y) * 400 + x];
                if (c >= s.signal_level - 8 && c < s.signal_level)
                    put(x - 42, signal_top + y, 0x020202);
            }
        for (int32_t i = 0; i < 16; ++i) {
            // Slice i spans columns 40i - 20 to 40i + 59, overlapping its neighbours; later slices
            // overwrite, and 255 is transparent.
            const int32_t top = int32_t(s.slice_y[i]) - 1500;
            for (int32_t y = 0; y < tower_.height; ++y)
                for (int32_t x = 40 * i - 20; x < 40 * i + 60; ++x) {
                    if (x < 0 || x >= 640) continue;
                    const uint8_t v = tower_.grey[size_t(y) * 640 + x];
                    if (v != 255) put(x, top + y, grey(v));
                }
        }
        // Snow is read through the offset maps; tower grey 1 takes it plainly, while grey 2 and
        // the signal take 128 + 4 × (v mod 32), always at least 128 and a multiple of 4.
        for (size_t i = 0; i < kFramePixels; ++i) {
            const uint8_t v = snow[size_t(off_y_.grey[i]) * 640 + off_x_.grey[i]];
            if (f[i] == 0x010101) f[i] = grey(v);
            if (f[i] == 0x020202) f[i] = grey(uint8_t(128 + 4 * (v % 32)));
        }
        // Burn over rellg: greys ≤ t go black, t < g < t + 8 red with mask 0's byte | 0x80 in the
        // red channel, and t + 8 < g < t + 16 white; g = t + 8 keeps the scene.
        if (!s.burn) return f;
        const int32_t t = s.burn_level;
        for (size_t i = 0; i < kFramePixels; ++i) {
            const int32_t g = rellg_.grey[i];
            if (g > t && g < t + 8) f[i] = uint32_t(masks_[0].grey[i] | 0x80) << 16;
            if (g > t + 8 && g < t + 16) f[i] = 0xFFFFFF;
            if (g <= t) f[i] = 0;
        }
        return f;
    }

    static inline TempPack* pack_ = nullptr;
    static inline Image masks_[2], tower_, off_x_, off_y_, signal_, rellg_, photo_;
};

TEST_F(TowerEffect, FrameMatchesTheReference) {
    // Slices spread over the screen (slice 3 brings the signal into view).
    TowerBlock spread{};
    // 61-row steps spread the slices; the .75 checks that positions are truncated.
    for (int i = 0; i < 16; ++i) spread.slice_y[i] = float(1000 + 61 * i) + 0.75f;
    spread.slice_y[3] = 1900.5f;
    spread.signal_level = 120;
    struct Case {
        const char* name;
        TowerBlock state;
        int32_t band_draw;  // wanted second draw mod 256: the photograph band
    } cases[] = {
        {"reset", state(), 110},
        {"spread, mask 0", spread, 200},
        {"spread, mask 1",
         [&] {
             TowerBlock s = spread;
             s.alt_mask = 1;
             return s;
         }(),
         64},
        {"burn at 0",
         [&] {
             TowerBlock s = spread;
             s.burn = 1;
             return s;
         }(),
         0},
        {"burn at 100",
         [&] {
             TowerBlock s = spread;
             s.burn = 1;
             s.burn_level = 100;
             return s;
         }(),
         128},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state() = c.state;
        // Skips the snow draw and takes the first seed whose second draw mod 256 equals the case's
        // band draw.
        for (uint32_t seed = 1;; ++seed) {
            Rng r{seed};
            rng_next(r);
            if (rng_next(r) % 256 == c.band_draw) {
                engine_.rng = Rng{seed};
                break;
            }
        }
        const std::vector<uint32_t> expect = reference(c.state, engine_.rng);
        call(kMsgRender);
        ASSERT_EQ(std::memcmp(engine_.frame_buffer.data(), expect.data(), kFramePixels * 4), 0);
    }
    // The signal band is drawn from a layer of the effect's own: the distance
    // map in the cache, which other effects may read, is as it was read.
    EXPECT_EQ(show_.picture("quild\\tower\\signal_.jpg").grey, signal_.grey);
}

// Guards the reference test against a fixture that never reaches a rule:
// tower greys 1 and 2 take snow, the burn draws its red and white edges.
TEST_F(TowerEffect, FixtureReachesEveryRule) {
    // All tops at 1700 - 1500 = 200 put tower rows 0-279 on screen; burn at 200 blacks the low
    // rellg greys and leaves edges above.
    for (int i = 0; i < 16; ++i) state().slice_y[i] = 1700.0f;
    state().burn = 1;
    state().burn_level = 200;
    call(kMsgRender);
    size_t snow = 0, bright = 0, red = 0, white = 0;
    for (size_t i = 0; i < kFramePixels; ++i) {
        const uint32_t p = engine_.frame_buffer[i];
        const uint32_t v = p & 0xFF;
        // Red edge pixels have only a red byte of 0x80 or more.
        red += p != 0 && (p & 0xFFFF) == 0 && p >= 0x800000;
        white += p == 0xFFFFFF;
        const bool snowy = p == grey(uint8_t(v)) && p != 0 && p != grey(90) && p != 0xFFFFFF;
        snow += snowy;
        // Bright snow (≥ 128, multiple of 4) comes from grey 2; snow exceeding it shows grey 1
        // also takes snow.
        bright += snowy && v >= 128 && v % 4 == 0;
    }
    EXPECT_GT(snow, bright);
    EXPECT_GT(bright, 0u);
    EXPECT_GT(red, 0u);
    EXPECT_GT(white, 0u);
}

TEST_F(TowerEffect, ResetDrawsPositionThenSpeedPerSlice) {
    engine_.rng = Rng{12345};
    Rng probe = engine_.rng;
    call(kMsgReset);
    // Per slice a position draw (mod 64 plus 32) comes before its speed draw (2 only when mod 256
    // is 0), so the probe copy must follow that order.
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(state().slice_y[i], float(rng_next(probe) % 64 + 32));
        EXPECT_EQ(state().slice_speed[i], rng_next(probe) % 256 == 0 ? 2.0f : 1.0f);
    }
    EXPECT_EQ(state().signal_level, 8);
    EXPECT_EQ(state().tick_byte, 0);
    EXPECT_EQ(state().alt_mask | state().burn, 0);
    EXPECT_EQ(state().burn_level, 0);
}

TEST_F(TowerEffect, AdvanceClampsSlicesCyclesTheSignalAndBurnsPerMessage) {
    state().slice_speed[0] = 2.0f;
    // At speed 2, 14998 would pass 14999 and clamps there; slice 1 is expected to move one row per
    // tick: 40 + 125 = 165.
    state().slice_y[0] = 14998.0f;
    state().slice_y[1] = 40.0f;
    state().tick_byte = 250;
    std::vector<int> levels;
    for (int n = 0; n < 125; ++n) {
        call(kMsgAdvance, 1);
        levels.push_back(state().signal_level);
    }
    EXPECT_EQ(state().slice_y[0], 14999.0f);
    EXPECT_EQ(state().slice_y[1], 165.0f);
    // uint8 wrap: 250 + 125 = 375 becomes 119.
    EXPECT_EQ(state().tick_byte, uint8_t(250 + 125));
    EXPECT_EQ(levels[0], 10);
    // Level starts at 8 after reset and gains 2 per tick: 10 after one, 8 + 2 × 123 = 254 after
    // 123.
    EXPECT_EQ(levels[122], 254);
    EXPECT_EQ(levels[123], 8) << "254 + 2 wraps to 8, never 0";
    EXPECT_EQ(levels[124], 10);
    EXPECT_EQ(state().burn_level, 0) << "no burn before key W";

    key(kInputKeyDown, 'W');
    call(kMsgAdvance, 0);
    EXPECT_EQ(state().signal_level, 10) << "0 ticks move nothing";
    call(kMsgAdvance, 5);
    // Both messages after W add 8, the 0-tick one too: 0 + 8 + 8 = 16.
    EXPECT_EQ(state().burn_level, 16) << "+8 per message, whatever the ticks";
}

TEST_F(TowerEffect, KeysOnlySwitchOn) {
    struct Case {
        uint8_t kind;
        char key;
        bool dropped, burning;
    } cases[] = {{kInputKeyUp, 'Q', false, false},   {kInputMouse, 'W', false, false},
                 {kInputKeyDown, 'E', false, false}, {kInputKeyDown, 'W', false, true},
                 {kInputKeyDown, 'Q', true, true},   {kInputKeyDown, 'W', true, true}};
    // Cases share the state, so each row's expectation includes earlier keys: W stays on, and Q
    // drops every slice to 1000 and sets alt_mask.
    for (const Case& c : cases) {
        key(c.kind, c.key);
        for (float y : state().slice_y) EXPECT_EQ(y == 1000.0f, c.dropped);
        EXPECT_EQ(state().alt_mask, c.dropped ? 1 : 0);
        EXPECT_EQ(state().burn, c.burning ? 1 : 0);
    }
    // Raw block bytes, so any changed field shows.
    const std::vector<uint8_t> kept = block_;
    call(7);
    EXPECT_EQ(block_, kept) << "messages above 4 do nothing";
}

TEST_F(TowerEffect, WrongSizedMembersFailClearlyAndDrawBlack) {
    struct Case {
        PackMember member;
        const char* error;
    } cases[] = {
        {test::tga_member("QUILD\\TOWER\\TOWER.TGA", test::grey_blocks(600, 100, 1, 1)),
         "QUILD\\TOWER\\TOWER.TGA: expected a grey image of 640 x any, got grey 600 x 100"},
        {test::jpeg_member("QUILD\\TOWER\\SIGNAL_.JPG", test::grey_blocks(400, 399, 1, 1)),
         "QUILD\\TOWER\\SIGNAL_.JPG: expected a grey image of 400 x 400, got grey 400 x 399"},
        {test::jpeg_member("QUILD\\TOWER\\MASK_!.JPG", test::reddish_photo(0x00800000u)),
         "QUILD\\TOWER\\MASK_!.JPG: expected a grey image of 640 x 480, got colour 640 x 480"},
    };
    for (const Case& c : cases) {
        std::vector<PackMember> members = test::tower_members();
        for (PackMember& m : members)
            if (m.name == c.member.name) m = c.member;
        TempPack bad(members);
        EXPECT_EQ(show_.load(bad.path, {"quild_tower"}), c.error);
        std::fill(engine_.frame_buffer.begin(), engine_.frame_buffer.end(), 0x00FFFFFFu);
        call(kMsgRender);
        EXPECT_EQ(engine_.frame_buffer, std::vector<uint32_t>(kFramePixels, 0));
    }
    EXPECT_EQ(show_.load(pack_->path, {"quild_tower"}), "");
    // After reloading, rellg in the picture cache equals the decoded reference.
    EXPECT_EQ(show_.picture("quild\\tower\\rellg.jpg").grey, rellg_.grey)
        << "in the cache, for other effects";
}

}  // namespace
}  // namespace quild
