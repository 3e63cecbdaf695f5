// The two decks: which effect each runs, and each deck's own state block of
// that effect.
//
// A deck owns its block and every call hands the effect a pointer to it, so
// one effect runs on both decks with independent state. Blocks are only
// (re)allocated on assignment, reset and copy, never per frame.
#include <algorithm>
#include <cstring>

#include "effect_api/draw.h"
#include "mixer/mixer.h"

namespace quild {
namespace {

bool valid_deck(int32_t deck) {
    return deck == 0 || deck == 1;
}

const EffectRow* deck_row(const MixerContext& mixer, int32_t deck) {
    if (!valid_deck(deck)) return nullptr;
    const int32_t index = mixer.decks[size_t(deck)].effect;
    if (index < 0 || size_t(index) >= mixer.effects.size()) return nullptr;
    return &mixer.effects[size_t(index)];
}

// The row's per-show data; made (unloaded) for a table that was never loaded.
EffectInstance& instance_for(MixerContext& mixer, size_t index) {
    if (mixer.instances.size() < mixer.effects.size()) mixer.instances.resize(mixer.effects.size());
    EffectInstance& instance = mixer.instances[index];
    if (instance.data() == nullptr) instance = EffectInstance(*mixer.effects[index].entry);
    return instance;
}

// Gives the deck a fresh zeroed block and sends the effect message 1 on it.
void reset_into_deck(MixerContext& mixer, const MixerFrames& frames, int32_t deck, size_t index) {
    const EffectEntry& entry = *mixer.effects[index].entry;
    EffectInstance& instance = instance_for(mixer, index);
    std::vector<uint8_t>& saved = mixer.decks[size_t(deck)].saved;
    saved = std::vector<uint8_t>(size_t(std::max(entry.state_size, 0)));
    FrameContext frame = frame_context(mixer, frames, deck, saved.data());
    entry.call(kMsgReset, instance.data(), frame);
}

// A row standing for every name with its prefix ("frei0r.").
bool is_prefix_row(const EffectRow& row) {
    const size_t n = std::strlen(row.name);
    return n > 0 && row.name[n - 1] == '.' && row.entry->bind != nullptr;
}

// A fresh block, message 1 on it and the row's bind to `name`; the deck takes
// it only when the bind accepts the name.
void bind_into_deck(MixerContext& mixer, const MixerFrames& frames, int32_t deck, size_t index,
                    std::string_view name) {
    const EffectEntry& entry = *mixer.effects[index].entry;
    EffectInstance& instance = instance_for(mixer, index);
    std::vector<uint8_t> block(size_t(std::max(entry.state_size, 0)));
    FrameContext frame = frame_context(mixer, frames, deck, block.data());
    entry.call(kMsgReset, instance.data(), frame);
    if (!entry.bind(instance.data(), block.data(), name.data(), name.size())) return;
    mixer.decks[size_t(deck)].effect = int32_t(index);
    mixer.decks[size_t(deck)].saved = std::move(block);
}

// True when the call was made: the deck holds a loaded effect and a block of
// its size (a block of another size, from a damaged snapshot, is never used).
bool deck_call(MixerContext& mixer, const MixerFrames& frames, int32_t deck, uint8_t message,
               uint8_t ticks, uint8_t control) {
    const EffectRow* row = deck_row(mixer, deck);
    if (row == nullptr || row->entry == nullptr) return false;
    const size_t index = size_t(row - mixer.effects.data());
    if (index >= mixer.instances.size() || mixer.instances[index].data() == nullptr) return false;
    std::vector<uint8_t>& saved = mixer.decks[size_t(deck)].saved;
    if (saved.empty() || saved.size() != size_t(row->entry->state_size)) return false;
    FrameContext frame = frame_context(mixer, frames, deck, saved.data());
    frame.ticks = ticks;
    frame.control = control;
    row->entry->call(message, mixer.instances[index].data(), frame);
    return true;
}

}  // namespace

FrameContext frame_context(MixerContext& mixer, const MixerFrames& frames, int32_t deck,
                           void* block) {
    return FrameContext{.target = frames.target,
                        .rng = frames.rng,
                        .show_time = frames.show_time,
                        .scratch = frames.scratch,
                        .grey_scratch = frames.grey_scratch,
                        .input = &mixer.input,
                        .deck = uint8_t(deck),
                        .state = block,
                        .deadline_us = frames.deadline_us,
                        .event_time = frames.event_time};
}

void call_deck(MixerContext& mixer, const MixerFrames& frames, int32_t deck, uint8_t message,
               uint8_t ticks, uint8_t control) {
    deck_call(mixer, frames, deck, message, ticks, control);
}

void render_deck(MixerContext& mixer, const MixerFrames& frames, int32_t deck) {
    const int32_t target = mixer.key_target;
    const uint8_t control =
        (deck == 0 && (target == 0 || target == 2)) || (deck == 1 && (target == 1 || target == 2))
            ? 1
            : 0;
    // A deck with filters may draw into a frame of its own (see
    // deck_drawing_frame); the chain ends in the target.
    MixerFrames drawing = frames;
    drawing.target = deck_drawing_frame(mixer, deck, frames.target);
    if (!deck_call(mixer, drawing, deck, kMsgRender, 0, control)) clear_target(drawing.target);
    apply_filters(mixer, frames, deck, drawing.target);
}

void advance_decks(MixerContext& mixer, const MixerFrames& frames, uint32_t ticks) {
    call_deck(mixer, frames, 0, kMsgAdvance, uint8_t(ticks));
    call_deck(mixer, frames, 1, kMsgAdvance, uint8_t(ticks));
}

void deliver_input(MixerContext& mixer, const MixerFrames& frames) {
    if (mixer.key_target == 2) {
        call_deck(mixer, frames, 0, kMsgInput);
        call_deck(mixer, frames, 1, kMsgInput);
    } else {
        call_deck(mixer, frames, mixer.key_target, kMsgInput);
    }
}

void assign_effect(MixerContext& mixer, const MixerFrames& frames, std::string_view deck_word,
                   std::string_view effect_name) {
    int32_t deck = -1;
    if (deck_word == "down") deck = 0;
    if (deck_word == "up") deck = 1;
    if (deck < 0) return;
    for (size_t i = 0; i < mixer.effects.size(); ++i) {
        const EffectRow& row = mixer.effects[i];
        if (row.entry == nullptr) break;
        if (row.enabled != 1) continue;
        if (is_prefix_row(row)) {
            if (effect_name.substr(0, std::strlen(row.name)) != row.name) continue;
            bind_into_deck(mixer, frames, deck, i, effect_name);
            return;
        }
        if (effect_name != row.name) continue;
        mixer.decks[size_t(deck)].effect = int32_t(i);
        reset_into_deck(mixer, frames, deck, i);
        return;
    }
}

void reset_deck_effect(MixerContext& mixer, const MixerFrames& frames, int32_t deck) {
    const EffectRow* row = deck_row(mixer, deck);
    if (row == nullptr || row->entry == nullptr) return;
    if (is_prefix_row(*row)) {
        // The block names what the row stands for: message 1 on it as it is.
        deck_call(mixer, frames, deck, kMsgReset, 0, 0);
        return;
    }
    reset_into_deck(mixer, frames, deck, size_t(row - mixer.effects.data()));
}

std::string set_deck_param(MixerContext& mixer, const MixerFrames& frames,
                           std::string_view deck_word, int32_t index, std::string_view value) {
    const int32_t deck = deck_word == "down" ? 0 : deck_word == "up" ? 1 : -1;
    const EffectRow* row = deck_row(mixer, deck);
    if (row == nullptr || row->entry == nullptr || row->entry->param == nullptr) return {};
    const size_t at = size_t(row - mixer.effects.data());
    std::vector<uint8_t>& saved = mixer.decks[size_t(deck)].saved;
    if (at >= mixer.instances.size() || mixer.instances[at].data() == nullptr ||
        saved.size() != size_t(row->entry->state_size))
        return {};
    FrameContext frame = frame_context(mixer, frames, deck, saved.data());
    const char* why =
        row->entry->param(mixer.instances[at].data(), frame, index, value.data(), value.size());
    return why != nullptr ? why : "";
}

void swap_effects(MixerContext& mixer) {
    std::swap(mixer.decks[0], mixer.decks[1]);
}

void copy_effect(MixerContext& mixer, int32_t from_deck, int32_t to_deck) {
    if (!valid_deck(from_deck) || !valid_deck(to_deck) || from_deck == to_deck) return;
    const Deck& from = mixer.decks[size_t(from_deck)];
    Deck& to = mixer.decks[size_t(to_deck)];
    if (from.effect < 0) {
        to.effect = -1;
        to.saved = std::vector<uint8_t>();
        return;
    }
    to.effect = from.effect;
    to.saved = std::vector<uint8_t>(from.saved);
}

}  // namespace quild
