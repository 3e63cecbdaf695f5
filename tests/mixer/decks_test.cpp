#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "core/state_archive.h"
#include "effect_api/effect_adapter.h"
#include "effects/effects.h"
#include "mixer/mixer.h"
#include "mixer/test_effects.h"
#include "show/engine.h"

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
    // The probes' static counters (such as Probe<N>::loads) outlive an engine, so they are zeroed
    // before a new table is loaded.
    testing::reset_probes();
    auto engine = std::make_unique<Engine>();
    allocate_frames(*engine);
    engine->pack.path = "/nonexistent/quild.dat";
    testing::load_probe_table(*engine);
    init_mixer_buffers(engine->mixer);
    reset_mixer_state(engine->mixer);
    // Loading has already logged load and reset calls for the enabled rows; clearing the log lets
    // tests expect an empty log after steps that must not call any effect.
    probe_log().clear();
    return engine;
}

MixerFrames frames(Engine& engine) {
    return mixer_frames(engine);
}

// No probe_engine here, so the log still holds what loading sent. The table has four rows; the row
// with id 3 is disabled, so only ids 1, 2 and 4 get load then reset, in table order.
TEST(Decks, LoadSendsLoadThenResetToEnabledRowsAndMakesTheirData) {
    testing::reset_probes();
    Engine engine;
    allocate_frames(engine);
    testing::load_probe_table(engine);
    EXPECT_EQ(Probe<1>::loads, 1);
    EXPECT_EQ(Probe<2>::loads, 1);
    EXPECT_EQ(Probe<3>::loads, 0);  // disabled
    std::vector<std::pair<int32_t, uint8_t>> calls;
    for (const testing::ProbeCall& c : probe_log()) calls.emplace_back(c.id, c.message);
    // Pairs are (row id, message), recorded in the order the calls were made.
    const std::vector<std::pair<int32_t, uint8_t>> want = {{1, kMsgLoad}, {1, kMsgReset},
                                                           {2, kMsgLoad}, {2, kMsgReset},
                                                           {4, kMsgLoad}, {4, kMsgReset}};
    EXPECT_EQ(calls, want);
    const auto& instances = engine.mixer.instances;
    ASSERT_EQ(instances.size(), 4u);
    EXPECT_NE(instances[0].data(), nullptr);
    EXPECT_EQ(instances[0].entry(), &testing::kProbeEntry<1>);
    EXPECT_EQ(instances[2].data(), nullptr) << "a disabled row is not loaded";
    // The block each deck saves for this effect is exactly one ProbeBlock.
    EXPECT_EQ(testing::kProbeEntry<1>.state_size, int32_t(sizeof(testing::ProbeBlock)));
}

TEST(Decks, StartWithNoEffectAndTheCrossTransition) {
    auto engine = probe_engine();
    // -1 is the empty deck.
    EXPECT_EQ(engine->mixer.decks[0].effect, -1);
    EXPECT_EQ(engine->mixer.decks[1].effect, -1);
    EXPECT_EQ(std::string(engine->mixer.state.transition_name), "cross");
}

// None of the first three calls assigns anything: "downup" names no deck, "probe_off" is disabled,
// and "PROBE_A" does not match in case. None of them reaches an effect either. The fourth call
// assigns, and it sends only a reset for deck 1, with no load.
TEST(Decks, AssignTakesFirstEnabledMatchOnDownOrUpOnly) {
    auto engine = probe_engine();
    assign_effect(engine->mixer, frames(*engine), "downup", "probe_a");
    assign_effect(engine->mixer, frames(*engine), "down", "probe_off");
    assign_effect(engine->mixer, frames(*engine), "down", "PROBE_A");
    EXPECT_EQ(engine->mixer.decks[0].effect, -1);
    EXPECT_EQ(engine->mixer.decks[1].effect, -1);
    EXPECT_TRUE(probe_log().empty());

    assign_effect(engine->mixer, frames(*engine), "up", "probe_a");
    // The value is the row index, so 0 is the first row with that name.
    EXPECT_EQ(engine->mixer.decks[1].effect, 0);  // row 3 carries the same name
    ASSERT_EQ(probe_log().size(), 1u);
    EXPECT_EQ(probe_log()[0].message, kMsgReset);
    EXPECT_EQ(probe_log()[0].deck, 1);
    EXPECT_EQ(deck_state(*engine, 1).id, 1);
}

// Both decks hold probe_a but keep separate blocks. The 8-bit count makes 3 + (256 + 2) reach 5 on
// each deck, and the extra advance of 10 takes only deck 0 to 15.
TEST(Decks, OneEffectOnBothDecksKeepsIndependentStates) {
    auto engine = probe_engine();
    assign_effect(engine->mixer, frames(*engine), "down", "probe_a");
    assign_effect(engine->mixer, frames(*engine), "up", "probe_a");
    probe_log().clear();
    advance_decks(engine->mixer, frames(*engine), 3);
    advance_decks(engine->mixer, frames(*engine), 256 + 2);  // 8-bit tick count: 2
    call_deck(engine->mixer, frames(*engine), 0, kMsgAdvance, 10);
    EXPECT_EQ(deck_state(*engine, 0).ticks, 15);
    EXPECT_EQ(deck_state(*engine, 1).ticks, 5);
    // deck 1 got the count again after deck 0's effect cleared it
    ASSERT_GE(probe_log().size(), 2u);
    EXPECT_EQ(probe_log()[1].deck, 1);
    EXPECT_EQ(probe_log()[1].ticks, 3);

    // rendering uses each deck's own state
    render_deck(engine->mixer, frames(*engine), 1);
    // The pixel at 641 encodes the rendering deck's tick count through probe_pixel: 5 for deck 1
    // and 15 for deck 0, from the same effect row.
    EXPECT_EQ(engine->render_target[641], probe_pixel(1, 5, 1, 1));
    render_deck(engine->mixer, frames(*engine), 0);
    EXPECT_EQ(engine->render_target[641], probe_pixel(1, 15, 1, 1));
}

// Swapping exchanges the row indices and saved blocks and sends no message. After one swap, deck 0
// holds probe_b's row (1) and deck 1 holds probe_a's block with its 4 ticks.
TEST(Decks, SwapTwiceIsIdentityAndCallsNoEffect) {
    auto engine = probe_engine();
    assign_effect(engine->mixer, frames(*engine), "down", "probe_a");
    assign_effect(engine->mixer, frames(*engine), "up", "probe_b");
    advance_decks(engine->mixer, frames(*engine), 4);
    probe_log().clear();
    swap_effects(engine->mixer);
    EXPECT_EQ(engine->mixer.decks[0].effect, 1);
    EXPECT_EQ(deck_state(*engine, 1).ticks, 4);
    EXPECT_EQ(deck_state(*engine, 1).id, 1);
    swap_effects(engine->mixer);
    EXPECT_EQ(engine->mixer.decks[0].effect, 0);
    EXPECT_EQ(deck_state(*engine, 0).id, 1);
    EXPECT_EQ(deck_state(*engine, 1).id, 2);
    EXPECT_TRUE(probe_log().empty());
}

// Copying gives the target its own copy of the block (the data pointers differ), so advancing deck
// 1 to 8 leaves deck 0 at 7.
TEST(Decks, CopyThenDivergeAndCopyFromEmptyEmpties) {
    auto engine = probe_engine();
    assign_effect(engine->mixer, frames(*engine), "down", "probe_a");
    advance_decks(engine->mixer, frames(*engine), 7);
    copy_effect(engine->mixer, 0, 1);
    EXPECT_EQ(engine->mixer.decks[1].effect, 0);
    EXPECT_EQ(deck_state(*engine, 1).ticks, 7);
    EXPECT_NE(engine->mixer.decks[0].saved.data(), engine->mixer.decks[1].saved.data());
    call_deck(engine->mixer, frames(*engine), 1, kMsgAdvance, 1);
    EXPECT_EQ(deck_state(*engine, 0).ticks, 7);
    EXPECT_EQ(deck_state(*engine, 1).ticks, 8);

    assign_effect(engine->mixer, frames(*engine), "up", "probe_b");
    // Assigning a default Deck empties the source directly. Copying from it then clears the
    // target's row index and its saved block.
    engine->mixer.decks[0] = Deck{};  // down empty
    copy_effect(engine->mixer, 0, 1);
    EXPECT_EQ(engine->mixer.decks[1].effect, -1);
    EXPECT_TRUE(engine->mixer.decks[1].saved.empty());
}

// Resetting an empty deck is silent. Deck numbers other than 0 and 1 (2 and -1 here) are ignored
// by call_deck, reset_deck_effect and copy_effect.
TEST(Decks, ResetEmptyDecksAndOtherDeckNumbersDoNothing) {
    auto engine = probe_engine();
    reset_deck_effect(engine->mixer, frames(*engine), 0);
    reset_deck_effect(engine->mixer, frames(*engine), 1);
    assign_effect(engine->mixer, frames(*engine), "down", "probe_a");
    advance_decks(engine->mixer, frames(*engine), 9);
    probe_log().clear();
    call_deck(engine->mixer, frames(*engine), 2, kMsgAdvance);
    call_deck(engine->mixer, frames(*engine), -1, kMsgAdvance);
    reset_deck_effect(engine->mixer, frames(*engine), 2);
    copy_effect(engine->mixer, 0, 2);
    EXPECT_TRUE(probe_log().empty());

    // A reset on a loaded deck sends one reset message and returns the ticks to 0, and the deck
    // keeps its row index.
    reset_deck_effect(engine->mixer, frames(*engine), 0);
    EXPECT_EQ(deck_state(*engine, 0).ticks, 0);
    EXPECT_EQ(engine->mixer.decks[0].effect, 0);
    ASSERT_EQ(probe_log().size(), 1u);
    EXPECT_EQ(probe_log()[0].message, kMsgReset);
}

TEST(Decks, RenderClearsForEmptyDeckAndSetsControlFromKeyTarget) {
    auto engine = probe_engine();
    std::fill(engine->frame_buffer.begin(), engine->frame_buffer.end(), 0x123456u);
    // The empty up deck clears all kFramePixels of frame_buffer to 0.
    render_deck(engine->mixer, frames(*engine), 1);
    for (size_t i = 0; i < kFramePixels; ++i) ASSERT_EQ(engine->frame_buffer[i], 0u);

    assign_effect(engine->mixer, frames(*engine), "down", "probe_a");
    assign_effect(engine->mixer, frames(*engine), "up", "probe_b");
    const struct {
        int32_t key_target;
        uint8_t down_control, up_control;
    } cases[] = {{0, 1, 0}, {1, 0, 1}, {2, 1, 1}};
    // Key target 0 gives control only to the down deck, 1 only to the up deck, and 2 to both. The
    // log order follows the render order, down then up.
    for (const auto& c : cases) {
        engine->mixer.key_target = c.key_target;
        probe_log().clear();
        render_deck(engine->mixer, frames(*engine), 0);
        render_deck(engine->mixer, frames(*engine), 1);
        ASSERT_EQ(probe_log().size(), 2u);
        EXPECT_EQ(probe_log()[0].control, c.down_control) << c.key_target;
        EXPECT_EQ(probe_log()[1].control, c.up_control) << c.key_target;
    }
}

TEST(Decks, DeliverInputFollowsKeyTarget) {
    auto engine = probe_engine();
    assign_effect(engine->mixer, frames(*engine), "down", "probe_a");
    assign_effect(engine->mixer, frames(*engine), "up", "probe_b");
    // Target 5 reaches neither deck, so each deck counts only two inputs.
    for (int32_t target : {0, 1, 2, 5}) {
        engine->mixer.key_target = target;
        deliver_input(engine->mixer, frames(*engine));
    }
    EXPECT_EQ(deck_state(*engine, 0).inputs, 2);  // targets 0 and 2
    EXPECT_EQ(deck_state(*engine, 1).inputs, 2);  // targets 1 and 2
}

TEST(Decks, ABlockOfAnotherSizeIsNeverHandedToTheEffect) {
    auto engine = probe_engine();
    assign_effect(engine->mixer, frames(*engine), "down", "probe_a");
    // The block is 4 bytes short. Both the render and the advance then skip the effect entirely.
    engine->mixer.decks[0].saved.resize(sizeof(testing::ProbeBlock) - 4);  // as a damaged snapshot
    probe_log().clear();
    std::fill(engine->frame_buffer.begin(), engine->frame_buffer.end(), 0x123456u);
    render_deck(engine->mixer, frames(*engine), 0);
    advance_decks(engine->mixer, frames(*engine), 1);
    EXPECT_TRUE(probe_log().empty());
    EXPECT_EQ(engine->frame_buffer[1000], 0u) << "the deck renders as an empty one";
}

// An effect with per-show data that changes: renders counted over both decks.
struct Counter {
    // State is kept per deck. Shared is kept once per loaded row, which is why renders on both
    // decks add to one count.
    struct State {
        int32_t renders;
    };
    struct Shared {
        int32_t renders = 0;
    };
    static void on_render(State& live, Shared& shared, FrameContext&) {
        ++live.renders;
        ++shared.renders;
    }
    // The same visit serves saving and restoring, so the archive's direction decides whether
    // renders is written or read.
    static void visit(Shared& shared, StateArchive& archive) { archive.value(shared.renders); }
};
constexpr EffectEntry kCounterEntry = effect_entry<Counter>();

// Builds an engine from the given rows alone, without the probe table, and loads them through
// load_effects.
std::unique_ptr<Engine> counter_engine(std::vector<EffectRow> rows) {
    auto engine = std::make_unique<Engine>();
    allocate_frames(*engine);
    engine->mixer.effects = std::move(rows);
    load_effects(engine->mixer, effect_load_context(*engine), mixer_frames(*engine));
    return engine;
}

int32_t counted(Engine& engine, size_t row) {
    // Reads row data as Counter::Shared, so the row must be a kCounterEntry row.
    return static_cast<Counter::Shared*>(engine.mixer.instances[row].data())->renders;
}

TEST(Decks, EffectStatesVisitEachShowsOwnPerShowData) {
    auto a = counter_engine({{&kCounterEntry, "counter", 1}, {&kCounterEntry, "off", 0}});
    auto b = counter_engine({{&kCounterEntry, "counter", 1}, {&kCounterEntry, "off", 0}});
    assign_effect(a->mixer, mixer_frames(*a), "down", "counter");
    assign_effect(a->mixer, mixer_frames(*a), "up", "counter");
    for (int i = 0; i < 3; ++i) {
        render_deck(a->mixer, mixer_frames(*a), 0);
        render_deck(a->mixer, mixer_frames(*a), 1);
    }
    // 3 rounds on 2 decks make 6 in a's shared count, while b's separately loaded row stays at 0.
    EXPECT_EQ(counted(*a, 0), 6) << "one count for both decks";
    EXPECT_EQ(counted(*b, 0), 0) << "another show counts on its own";

    // The states of a are saved to bytes and restored into b, which has the same rows and enables;
    // b's count then matches a's.
    std::vector<uint8_t> bytes;
    StateArchive save(bytes);
    visit_effect_states(a->mixer, save);
    StateArchive restore(bytes.data(), bytes.size());
    visit_effect_states(b->mixer, restore);
    EXPECT_TRUE(restore.complete());
    EXPECT_EQ(counted(*b, 0), 6);

    // Another table, or the same rows loaded otherwise, does not take the bytes.
    auto shorter = counter_engine({{&kCounterEntry, "counter", 1}});
    StateArchive into_shorter(bytes.data(), bytes.size());
    visit_effect_states(shorter->mixer, into_shorter);
    // A one-row table reading the two-row bytes leaves the archive not ok.
    EXPECT_FALSE(into_shorter.ok());
    auto both_on = counter_engine({{&kCounterEntry, "counter", 1}, {&kCounterEntry, "off", 1}});
    StateArchive into_other(bytes.data(), bytes.size());
    visit_effect_states(both_on->mixer, into_other);
    // Enabling the second row changes what is visited, so the restore does not complete.
    EXPECT_FALSE(into_other.complete());
}

// Every row of the default table is an effect that find_effect reaches by its
// exact name, and is on. (The order of the rows is checked with the other
// tables' in tests/events/vocabulary_test.cpp.)
TEST(Decks, DefaultTableRowsAreFoundByNameAndEnabled) {
    // Each default row must be non-null, found by its exact name, and enabled (1).
    for (const EffectRow& row : default_effect_table()) {
        SCOPED_TRACE(row.name);
        EXPECT_NE(row.entry, nullptr);
        EXPECT_EQ(find_effect(row.name), row.entry);
        EXPECT_EQ(row.enabled, 1);
    }
    // A name that is no row's gives nullptr.
    EXPECT_EQ(find_effect("Quild"), nullptr);
}

}  // namespace
}  // namespace quild
