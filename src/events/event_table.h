// The score's vocabulary of events: one row per event name, saying whether a
// live source may send it and what its argument holds.
//
// Everything that knows event names reads this table: the interpreter runs
// one handler per row (show/dispatch.cpp, indexed by EventId), the live
// sources accept only the rows marked live, the score checker validates each
// argument by its shape, and the fuzz targets and their dictionary draw their
// words from it. The words inside arguments that are not names of other
// tables (the deck words, the Ctrl words of a key) are listed here too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quild {

enum class EventId : uint8_t {
    Start,
    End,
    Effect,
    KeyDown,
    KeyUp,
    Mixer,
    Value,
    Fader,
    Midi,
    MousePosition,
    MouseButtons,
    Filter,
    Param,
};
inline constexpr int32_t kEventCount = 13;

// What an event's argument holds, field by field.
enum class ArgumentShape : uint8_t {
    None,           // nothing is read
    DeckEffect,     // an effect deck word (down, up), an effect name
    DeckKey,        // a key deck word (down, up, downup), the key text
    MixerAction,    // a name of the mixer-action table
    VariableValue,  // a name of the variable table, a number
    Transition,     // a transition name
    TwoNumbers,     // two numbers
    DeckFilter,     // a key deck word (down, up, downup), a frei0r filter or "none"
    PluginParam,    // a plugin target (down, up, downN, upN, fader), an index, a value
};

struct EventRow {
    EventId id;
    const char* name;
    ArgumentShape shape;
    // A live source (keys, mouse, OSC) may send it. "start" and "end" are the
    // score's own frame: sent live they would end or restart a replay.
    bool live;
};

// The rows, in EventId order.
inline constexpr EventRow kEventTable[kEventCount] = {
    {EventId::Start, "start", ArgumentShape::None, false},
    {EventId::End, "end", ArgumentShape::None, false},
    {EventId::Effect, "effect", ArgumentShape::DeckEffect, true},
    {EventId::KeyDown, "key_down", ArgumentShape::DeckKey, true},
    {EventId::KeyUp, "key_up", ArgumentShape::DeckKey, true},
    {EventId::Mixer, "mixer", ArgumentShape::MixerAction, true},
    {EventId::Value, "value", ArgumentShape::VariableValue, true},
    {EventId::Fader, "fader", ArgumentShape::Transition, true},
    {EventId::Midi, "midi", ArgumentShape::TwoNumbers, true},
    {EventId::MousePosition, "mouse_position", ArgumentShape::TwoNumbers, true},
    {EventId::MouseButtons, "mouse_buttons", ArgumentShape::TwoNumbers, true},
    {EventId::Filter, "filter", ArgumentShape::DeckFilter, true},
    {EventId::Param, "param", ArgumentShape::PluginParam, true},
};

constexpr bool event_rows_in_id_order() {
    for (int32_t i = 0; i < kEventCount; ++i)
        if (kEventTable[i].id != EventId(i)) return false;
    return true;
}
static_assert(event_rows_in_id_order(), "the event table is indexed by EventId");

inline constexpr const char* event_name(EventId id) {
    return kEventTable[size_t(id)].name;
}

// The row called `name` (exact, case-sensitive), or null.
const EventRow* find_event(std::string_view name);

// Deck words: "down" and "up" name the two decks; keys may also go to both
// ("downup"). Index 0, 1, 2 in this order.
inline constexpr int32_t kDeckWordCount = 3;
inline constexpr int32_t kEffectDeckWords = 2;  // an effect goes on one deck
inline constexpr const char* kDeckWords[kDeckWordCount] = {"down", "up", "downup"};
// The index of `word` among the first `count` deck words, or -1.
int32_t find_deck_word(std::string_view word, int32_t count = kDeckWordCount);

// The filter word that empties a deck's chain ("filter,down,none").
inline constexpr std::string_view kNoFilterWord = "none";
// The param target of the fader's mixer ("param,fader,0,0.5").
inline constexpr std::string_view kFaderTargetWord = "fader";

// Words of a key's text saying which Ctrl keys were held ("lctrl rctrl Q").
inline constexpr std::string_view kLeftCtrlWord = "lctrl";
inline constexpr std::string_view kRightCtrlWord = "rctrl";

}  // namespace quild
