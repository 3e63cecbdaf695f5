// The two decks: which effect each runs, and each deck's own copy of that
// effect's state block.
//
// An effect has one live state block. Before every call through a deck the
// deck's saved copy is written over the live block, and afterwards the live
// block is copied back, so one effect can run on both decks with independent
// state. Saved blocks are only (re)allocated on assignment, reset and copy,
// never per frame.
#include <algorithm>
#include <cstring>

#include "show/engine.h"
#include "mixer/draw.h"
#include "mixer/mixer.h"

namespace quild {
namespace {

bool valid_deck(int32_t deck) {
    return deck == 0 || deck == 1;
}

EffectRow* deck_row(Engine& engine, int32_t deck) {
    if (!valid_deck(deck)) return nullptr;
    const int32_t index = engine.mixer.decks[size_t(deck)].effect;
    if (index < 0 || size_t(index) >= engine.mixer.effects.size()) return nullptr;
    return &engine.mixer.effects[size_t(index)];
}

CallRecord make_record(Engine& engine) {
    CallRecord rec;
    rec.input = &engine.mixer.input;
    rec.engine = &engine;
    return rec;
}

void copy_block(void* to, const void* from, size_t size) {
    if (size > 0 && to != nullptr && from != nullptr) std::memcpy(to, from, size);
}

// Calls the effect directly with message 1 and gives the deck a fresh saved
// block holding the reset state.
void reset_into_deck(Engine& engine, int32_t deck, EffectRow& row) {
    CallRecord rec = make_record(engine);
    rec.deck = uint8_t(deck);
    row.entry(kMsgReset, rec);
    // The report is the same block load_effects recorded; keep the row in step
    // with it in case the table was never loaded.
    row.state = rec.state;
    row.state_size = rec.state_size > 0 ? rec.state_size : 0;
    std::vector<uint8_t>& saved = engine.mixer.decks[size_t(deck)].saved;
    saved = std::vector<uint8_t>(size_t(row.state_size));
    copy_block(saved.data(), row.state, saved.size());
}

}  // namespace

void call_deck(Engine& engine, int32_t deck, uint8_t message, CallRecord& rec) {
    EffectRow* row = deck_row(engine, deck);
    if (row == nullptr || row->entry == nullptr) return;
    std::vector<uint8_t>& saved = engine.mixer.decks[size_t(deck)].saved;
    const size_t size = std::min(saved.size(), size_t(row->state_size > 0 ? row->state_size : 0));
    rec.deck = uint8_t(deck);
    rec.engine = &engine;
    copy_block(row->state, saved.data(), size);
    row->entry(message, rec);
    copy_block(saved.data(), row->state, size);
}

void render_deck(Engine& engine, int32_t deck) {
    CallRecord rec = make_record(engine);
    const int32_t target = engine.mixer.key_target;
    rec.control =
        (deck == 0 && (target == 0 || target == 2)) || (deck == 1 && (target == 1 || target == 2))
            ? 1
            : 0;
    rec.deck = uint8_t(deck);
    if (deck_row(engine, deck) == nullptr) {
        clear_target(engine.render_target);
        return;
    }
    call_deck(engine, deck, kMsgRender, rec);
}

void advance_decks(Engine& engine, uint32_t ticks) {
    CallRecord rec = make_record(engine);
    rec.ticks = uint8_t(ticks);
    call_deck(engine, 0, kMsgAdvance, rec);
    rec.ticks = uint8_t(ticks);
    call_deck(engine, 1, kMsgAdvance, rec);
}

void deliver_input(Engine& engine) {
    CallRecord rec = make_record(engine);
    if (engine.mixer.key_target == 2) {
        call_deck(engine, 0, kMsgInput, rec);
        call_deck(engine, 1, kMsgInput, rec);
    } else {
        call_deck(engine, engine.mixer.key_target, kMsgInput, rec);
    }
}

void assign_effect(Engine& engine, std::string_view deck_word, std::string_view effect_name) {
    int32_t deck = -1;
    if (deck_word == "down") deck = 0;
    if (deck_word == "up") deck = 1;
    if (deck < 0) return;
    auto& effects = engine.mixer.effects;
    for (size_t i = 0; i < effects.size(); ++i) {
        EffectRow& row = effects[i];
        if (row.entry == nullptr) break;
        if (row.enabled != 1 || effect_name != row.name) continue;
        engine.mixer.decks[size_t(deck)].effect = int32_t(i);
        reset_into_deck(engine, deck, row);
        return;
    }
}

void reset_deck_effect(Engine& engine, int32_t deck) {
    EffectRow* row = deck_row(engine, deck);
    if (row == nullptr || row->entry == nullptr) return;
    reset_into_deck(engine, deck, *row);
}

void swap_effects(Engine& engine) {
    std::swap(engine.mixer.decks[0], engine.mixer.decks[1]);
}

void copy_effect(Engine& engine, int32_t from_deck, int32_t to_deck) {
    if (!valid_deck(from_deck) || !valid_deck(to_deck) || from_deck == to_deck) return;
    const Deck& from = engine.mixer.decks[size_t(from_deck)];
    Deck& to = engine.mixer.decks[size_t(to_deck)];
    if (from.effect < 0) {
        to.effect = -1;
        to.saved = std::vector<uint8_t>();
        return;
    }
    to.effect = from.effect;
    to.saved = std::vector<uint8_t>(from.saved);
}

}  // namespace quild
