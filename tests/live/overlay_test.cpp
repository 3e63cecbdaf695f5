// The overlay: over the presented picture only, the same at every depth, and
// drawn with a font whose every character can be told apart.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

#include "core/rng.h"
#include "live/font.h"
#include "live/live_show.h"
#include "shell/shell.h"
#include "show/overlay_view.h"

namespace quild::testing {
namespace {

constexpr int32_t kW = 640;
constexpr int32_t kH = 480;

// Rows of a 32-bit back buffer that differ from the frame buffer.
std::vector<int32_t> rows_changed(const std::vector<uint8_t>& back, const uint32_t* frame) {
    std::vector<int32_t> rows;
    for (int32_t y = 0; y < kH; ++y) {
        if (std::memcmp(back.data() + size_t(y) * kW * 4, frame + size_t(y) * kW, kW * 4) != 0) {
            rows.push_back(y);
        }
    }
    return rows;
}

TEST(Overlay, DrawnOverThePresentedPictureOnly) {
    for (const bool allowed : {true, false}) {
        LiveShow show;
        show.engine->live.overlay_allowed = allowed;
        // A picture to draw over: the frame buffer filled with noise.
        on_frame() = [](Engine& e) {
            Rng rng;
            for (uint32_t& p : e.frame_buffer) p = uint32_t(rng_next(rng)) * 0x10101u;
        };
        show.after_frame(50, down(platform::kKeyF1));
        show.options.max_frames = 60;
        ASSERT_EQ(show.run(), 0);
        EXPECT_EQ(show.engine->live.overlay_visible, allowed);
        const std::vector<int32_t> changed =
            rows_changed(show.platform.back_buffer(), show.engine->frame_buffer.data());
        if (!allowed) {
            EXPECT_TRUE(changed.empty()) << "an overlay reached a frame with no person to see it";
            continue;
        }
        // Two panels, at the top and the bottom; the picture between them shows.
        ASSERT_FALSE(changed.empty());
        EXPECT_EQ(changed.front(), 0);
        EXPECT_EQ(changed.back(), kH - 1);
        int32_t gaps = 0;
        for (size_t i = 1; i < changed.size(); ++i) gaps += changed[i] != changed[i - 1] + 1;
        EXPECT_EQ(gaps, 1);
        EXPECT_GT(kH - int32_t(changed.size()), kH / 3);
    }
}

// At 24 and 16 bits the overlay is the 32-bit overlay as the display's
// conversion shows it.
TEST(Overlay, EveryDepthShowsTheSamePicture) {
    LiveShow show;
    show.engine->live.osc_address = "127.0.0.1:9000";
    ASSERT_EQ(show.run(), 0);
    std::vector<uint32_t> frame(size_t(kW) * kH);
    Rng rng;
    for (uint32_t& p : frame) p = uint32_t(rng_next(rng)) << 9 ^ uint32_t(rng_next(rng));

    std::vector<uint32_t> drawn32 = frame;
    draw_overlay(*show.engine, {reinterpret_cast<uint8_t*>(drawn32.data()), kW * 4, 0});
    EXPECT_NE(drawn32, frame);
    for (int32_t mode : {1, 2}) {
        const int32_t pitch = kW * (mode == 1 ? 3 : 2) + 8;  // padded rows stay untouched
        std::vector<uint8_t> want(size_t(pitch) * kH, 0xEE);
        present_frame(drawn32.data(), want.data(), mode, pitch);
        std::vector<uint8_t> got(size_t(pitch) * kH, 0xEE);
        present_frame(frame.data(), got.data(), mode, pitch);
        draw_overlay(*show.engine, {got.data(), pitch, mode});
        EXPECT_EQ(got, want) << "mode " << mode;
    }
}

// The followed time source has its line beside "last events": green while
// locked, yellow otherwise, and nothing there when the show runs on its own.
// A source with a session (Link) adds its count of peers.
TEST(Overlay, ShowsTheFollowedSourceItsStateAndOffset) {
    LiveShow show;
    ASSERT_EQ(show.run(), 0);
    struct Case {
        const char* source;
        const char* state;
        bool locked;
        int32_t peers;
        const char* note;
        uint32_t colour;  // 0: nothing drawn
        int32_t chars;    // the line's length
    };
    const char* no_sync = "no start/stop sync: from a bar";
    const Case cases[] = {
        {nullptr, "", false, -1, nullptr, 0, 0},
        {"ltc", "LOCKED", true, -1, nullptr, 0x40D060, 18},      // "ltc LOCKED  -12 ms"
        {"ltc", "FREEWHEEL", false, -1, nullptr, 0xFFD040, 21},  // "ltc FREEWHEEL  -12 ms"
        {"link", "LOCKED", true, 2, nullptr, 0x40D060, 28},      // "link LOCKED  -12 ms  2 peers"
        {"link", "FREEWHEEL", false, 1, nullptr, 0xFFD040, 30},  // "link FREEWHEEL  -12 ms  1 peer"
        // "link LOCKED  -12 ms  1 peer  no start/stop sync: from a bar"
        {"link", "LOCKED", true, 1, no_sync, 0x40D060, 59},
    };
    // Row 4 of the top panel, from column 44 on.
    const int32_t x0 = 6 + 44 * kCellWidth, y0 = 6 + 4 * kCellHeight;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        OverlayView view = overlay_view(*show.engine);
        view.sync_source = c.source;
        view.sync_state = c.state;
        view.sync_locked = c.locked;
        view.sync_offset_ms = -12;
        view.sync_peers = c.peers;
        view.sync_note = c.note;
        std::vector<uint32_t> pixels(size_t(kW) * kH, 0);
        draw_live_overlay(view, {reinterpret_cast<uint8_t*>(pixels.data()), kW * 4, 0});
        std::set<uint32_t> colours;
        int32_t right = -1;
        for (int32_t y = y0; y < y0 + kCellHeight; ++y) {
            for (int32_t x = x0; x < kW; ++x) {
                if (pixels[size_t(y) * kW + x] != 0) {
                    colours.insert(pixels[size_t(y) * kW + x] & 0xFFFFFF);
                    right = std::max(right, x);
                }
            }
        }
        if (c.colour == 0) {
            EXPECT_TRUE(colours.empty());
        } else {
            EXPECT_EQ(colours, std::set<uint32_t>{c.colour});
            // The last character lit is the line's last.
            EXPECT_GE(right, x0 + (c.chars - 1) * kCellWidth);
            EXPECT_LT(right, x0 + c.chars * kCellWidth);
        }
    }
}

// A deck playing a clip shows the clip's name and, in yellow, how many of its
// frames came late; the count stops short of the other deck's column.
TEST(Overlay, ShowsAClipsLateFramesBesideItsName) {
    LiveShow show;
    ASSERT_EQ(show.run(), 0);
    const struct {
        uint64_t late;
        int32_t chars;  // yellow characters after "clip.loop.mp4"
    } cases[] = {{0, 0}, {7, 7}, {123456, 12}, {~uint64_t(0), 25}};
    // Row 1 of the top panel: "down " and the name from column 5, the up deck at 44.
    const int32_t y0 = 6 + 1 * kCellHeight;
    const int32_t from = 6 + (5 + 13) * kCellWidth, up_column = 6 + 44 * kCellWidth;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.late);
        OverlayView view = overlay_view(*show.engine);
        view.deck_effects[0] = "clip.loop.mp4";
        view.deck_effects[1] = nullptr;
        view.deck_late[0] = c.late;
        std::vector<uint32_t> pixels(size_t(kW) * kH, 0);
        draw_live_overlay(view, {reinterpret_cast<uint8_t*>(pixels.data()), kW * 4, 0});
        int32_t right = -1;
        for (int32_t y = y0; y < y0 + kCellHeight; ++y)
            for (int32_t x = from; x < up_column; ++x)
                if ((pixels[size_t(y) * kW + x] & 0xFFFFFF) == 0xFFD040) right = std::max(right, x);
        if (c.chars == 0) {
            EXPECT_EQ(right, -1);
        } else {
            EXPECT_GE(right, from + (c.chars - 1) * kCellWidth);
            EXPECT_LT(right, from + c.chars * kCellWidth);
        }
    }
}

TEST(Overlay, EveryCharacterHasItsOwnGlyph) {
    std::set<uint64_t> seen;
    for (char c = '!'; c <= '~'; ++c) {
        const uint64_t bits = glyph_bits(c);
        EXPECT_NE(bits, 0u) << c;
        EXPECT_TRUE(seen.insert(bits).second) << c << " looks like another character";
        EXPECT_EQ(bits >> (kGlyphWidth * kGlyphHeight), 0u) << c;
    }
    EXPECT_EQ(glyph_bits(' '), 0u);
    EXPECT_EQ(glyph_bits('\n'), glyph_bits('?'));
}

}  // namespace
}  // namespace quild::testing

namespace quild::testing {
namespace {

// MIDI learn's steps take the place of the events' title: each step reads
// differently, and a result is shown for a while, then the title returns.
TEST(Overlay, ShowsEachStepOfLearning) {
    LiveState live;
    live.map_file = "mine.map";
    Sequence sequence;
    OverlayView view;
    view.live = &live;
    view.sequence = &sequence;
    view.show_time = 5000;
    auto drawn = [&] {
        std::vector<uint8_t> back(size_t(kW) * kH * 4, 0x80);
        draw_live_overlay(view, {back.data(), kW * 4, 0});
        return back;
    };
    const std::vector<uint8_t> title = drawn();  // at 5000 ms
    std::vector<std::vector<uint8_t>> steps;
    toggle_learning(live.learn);
    steps.push_back(drawn());
    learn_action(live.learn, view.keys, {LiveAction::Transition, 1}, 0);
    steps.push_back(drawn());
    live.learn.step = LearnStep::Done;
    live.learn.shown_until = 6000;
    std::snprintf(live.learn.line, sizeof live.learn.line, "note 1 36 -> fader,strobo");
    steps.push_back(drawn());
    live.learn.failed = true;
    steps.push_back(drawn());
    for (size_t i = 0; i < steps.size(); ++i) {
        EXPECT_TRUE(steps[i] != title) << "step " << i;
        for (size_t j = 0; j < i; ++j) EXPECT_TRUE(steps[i] != steps[j]) << i << " " << j;
    }
    // Once its time is over, the overlay is the one without learning.
    view.show_time = 6000;
    const std::vector<uint8_t> result_over = drawn();
    live.learn = LearnState{};
    EXPECT_TRUE(drawn() == result_over);
}

}  // namespace
}  // namespace quild::testing
