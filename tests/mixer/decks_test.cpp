#include <gtest/gtest.h>

#include <memory>

#include "effects/effects.h"
#include "show/engine.h"
#include "mixer/mixer.h"
#include "mixer/test_effects.h"

namespace quild {
namespace {

using testing::deck_state;
using testing::Probe;
using testing::probe_log;
using testing::probe_pixel;
using testing::probe_table;

// An engine with the probe table loaded (no pack: only the effects matter here)
// and the mixer set up.
std::unique_ptr<Engine> probe_engine() {
    testing::reset_probes();
    auto engine = std::make_unique<Engine>();
    allocate_frames(*engine);
    engine->pack.path = "/nonexistent/quild.dat";
    engine->mixer.effects = probe_table();
    load_effects(*engine);
    init_mixer_buffers(*engine);
    reset_mixer_state(*engine);
    probe_log().clear();
    return engine;
}

TEST(Decks, LoadSendsLoadThenResetToEnabledRowsAndRecordsTheirBlocks) {
    auto engine = probe_engine();
    EXPECT_EQ(Probe<1>::loads, 1);
    EXPECT_EQ(Probe<2>::loads, 1);
    EXPECT_EQ(Probe<3>::loads, 0);  // disabled
    const auto& rows = engine->mixer.effects;
    EXPECT_EQ(rows[0].state, &Probe<1>::live);
    EXPECT_EQ(rows[0].state_size, int32_t(sizeof(testing::ProbeState)));
    EXPECT_EQ(rows[2].state, nullptr);
    EXPECT_EQ(engine->mixer.decks[0].effect, -1);
    EXPECT_EQ(engine->mixer.decks[1].effect, -1);
    EXPECT_EQ(std::string(engine->mixer.state.transition_name), "cross");
}

TEST(Decks, AssignTakesFirstEnabledMatchOnDownOrUpOnly) {
    auto engine = probe_engine();
    assign_effect(*engine, "downup", "probe_a");
    assign_effect(*engine, "down", "probe_off");
    assign_effect(*engine, "down", "PROBE_A");
    EXPECT_EQ(engine->mixer.decks[0].effect, -1);
    EXPECT_EQ(engine->mixer.decks[1].effect, -1);
    EXPECT_TRUE(probe_log().empty());

    assign_effect(*engine, "up", "probe_a");
    EXPECT_EQ(engine->mixer.decks[1].effect, 0);  // row 3 carries the same name
    ASSERT_EQ(probe_log().size(), 1u);
    EXPECT_EQ(probe_log()[0].message, kMsgReset);
    EXPECT_EQ(probe_log()[0].deck, 1);
    EXPECT_EQ(deck_state(*engine, 1).id, 1);
}

TEST(Decks, OneEffectOnBothDecksKeepsIndependentStates) {
    auto engine = probe_engine();
    assign_effect(*engine, "down", "probe_a");
    assign_effect(*engine, "up", "probe_a");
    probe_log().clear();
    advance_decks(*engine, 3);
    advance_decks(*engine, 256 + 2);  // 8-bit tick count: 2
    CallRecord rec;
    rec.ticks = 10;
    call_deck(*engine, 0, kMsgAdvance, rec);
    EXPECT_EQ(deck_state(*engine, 0).ticks, 15);
    EXPECT_EQ(deck_state(*engine, 1).ticks, 5);
    // deck 1 got the count again after deck 0's effect cleared it
    ASSERT_GE(probe_log().size(), 2u);
    EXPECT_EQ(probe_log()[1].deck, 1);
    EXPECT_EQ(probe_log()[1].ticks, 3);

    // rendering uses each deck's own state
    render_deck(*engine, 1);
    EXPECT_EQ(engine->render_target[641], probe_pixel(1, 5, 1, 1));
    render_deck(*engine, 0);
    EXPECT_EQ(engine->render_target[641], probe_pixel(1, 15, 1, 1));
}

TEST(Decks, SwapTwiceIsIdentityAndCallsNoEffect) {
    auto engine = probe_engine();
    assign_effect(*engine, "down", "probe_a");
    assign_effect(*engine, "up", "probe_b");
    advance_decks(*engine, 4);
    probe_log().clear();
    swap_effects(*engine);
    EXPECT_EQ(engine->mixer.decks[0].effect, 1);
    EXPECT_EQ(deck_state(*engine, 1).ticks, 4);
    EXPECT_EQ(deck_state(*engine, 1).id, 1);
    swap_effects(*engine);
    EXPECT_EQ(engine->mixer.decks[0].effect, 0);
    EXPECT_EQ(deck_state(*engine, 0).id, 1);
    EXPECT_EQ(deck_state(*engine, 1).id, 2);
    EXPECT_TRUE(probe_log().empty());
}

TEST(Decks, CopyThenDivergeAndCopyFromEmptyEmpties) {
    auto engine = probe_engine();
    assign_effect(*engine, "down", "probe_a");
    advance_decks(*engine, 7);
    copy_effect(*engine, 0, 1);
    EXPECT_EQ(engine->mixer.decks[1].effect, 0);
    EXPECT_EQ(deck_state(*engine, 1).ticks, 7);
    EXPECT_NE(engine->mixer.decks[0].saved.data(), engine->mixer.decks[1].saved.data());
    CallRecord rec;
    rec.ticks = 1;
    call_deck(*engine, 1, kMsgAdvance, rec);
    EXPECT_EQ(deck_state(*engine, 0).ticks, 7);
    EXPECT_EQ(deck_state(*engine, 1).ticks, 8);

    assign_effect(*engine, "up", "probe_b");
    engine->mixer.decks[0] = Deck{};  // down empty
    copy_effect(*engine, 0, 1);
    EXPECT_EQ(engine->mixer.decks[1].effect, -1);
    EXPECT_TRUE(engine->mixer.decks[1].saved.empty());
}

TEST(Decks, ResetEmptyDecksAndOtherDeckNumbersDoNothing) {
    auto engine = probe_engine();
    reset_deck_effect(*engine, 0);
    reset_deck_effect(*engine, 1);
    assign_effect(*engine, "down", "probe_a");
    advance_decks(*engine, 9);
    probe_log().clear();
    CallRecord rec;
    call_deck(*engine, 2, kMsgAdvance, rec);
    call_deck(*engine, -1, kMsgAdvance, rec);
    reset_deck_effect(*engine, 2);
    copy_effect(*engine, 0, 2);
    EXPECT_TRUE(probe_log().empty());

    reset_deck_effect(*engine, 0);
    EXPECT_EQ(deck_state(*engine, 0).ticks, 0);
    EXPECT_EQ(engine->mixer.decks[0].effect, 0);
    ASSERT_EQ(probe_log().size(), 1u);
    EXPECT_EQ(probe_log()[0].message, kMsgReset);
}

TEST(Decks, RenderClearsForEmptyDeckAndSetsControlFromKeyTarget) {
    auto engine = probe_engine();
    std::fill(engine->frame_buffer.begin(), engine->frame_buffer.end(), 0x123456u);
    render_deck(*engine, 1);
    for (size_t i = 0; i < kFramePixels; ++i) ASSERT_EQ(engine->frame_buffer[i], 0u);

    assign_effect(*engine, "down", "probe_a");
    assign_effect(*engine, "up", "probe_b");
    const struct {
        int32_t key_target;
        uint8_t down_control, up_control;
    } cases[] = {{0, 1, 0}, {1, 0, 1}, {2, 1, 1}};
    for (const auto& c : cases) {
        engine->mixer.key_target = c.key_target;
        probe_log().clear();
        render_deck(*engine, 0);
        render_deck(*engine, 1);
        ASSERT_EQ(probe_log().size(), 2u);
        EXPECT_EQ(probe_log()[0].control, c.down_control) << c.key_target;
        EXPECT_EQ(probe_log()[1].control, c.up_control) << c.key_target;
    }
}

TEST(Decks, DeliverInputFollowsKeyTarget) {
    auto engine = probe_engine();
    assign_effect(*engine, "down", "probe_a");
    assign_effect(*engine, "up", "probe_b");
    for (int32_t target : {0, 1, 2, 5}) {
        engine->mixer.key_target = target;
        deliver_input(*engine);
    }
    EXPECT_EQ(deck_state(*engine, 0).inputs, 2);  // targets 0 and 2
    EXPECT_EQ(deck_state(*engine, 1).inputs, 2);  // targets 1 and 2
}

TEST(Decks, DefaultTableKeepsFifteenRowsInOrder) {
    const auto table = default_effect_table();
    ASSERT_EQ(table.size(), 15u);
    const char* names[] = {"quild",       "quild_splash",  "quild_tv",    "quild_open",
                           "quild_title", "quild_headrot", "quild_rot",   "quild_fface",
                           "quild_up",    "quild_doc",     "quild_tower", "quild_credits",
                           "quild_wild",  "quild_end",     "black"};
    for (size_t i = 0; i < table.size(); ++i) {
        EXPECT_STREQ(table[i].name, names[i]);
        EXPECT_NE(table[i].entry, nullptr);
    }
    for (const EffectRow& row : table) EXPECT_EQ(row.enabled, 1) << row.name;
}

}  // namespace
}  // namespace quild
