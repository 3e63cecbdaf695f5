// Controller maps and raw MIDI bytes, the two kinds of outside input the
// controller mapping reads. The first byte chooses:
//   even: the rest is a map file. Every rule that loads must read back from
//         the line it is written as, and every event it makes (for messages
//         of every kind at both ends and in the middle of their ranges, and
//         for sound from silence to full scale) must be an event a live
//         source may send.
//   odd:  the rest is raw MIDI as a blob of /quild/midi/raw brings it. Each
//         message split from it must be a channel message with data bytes,
//         and matching them against a map of every source kind must make
//         only events a live source may send.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "events/control_map.h"
#include "events/control_match.h"
#include "events/midi_bytes.h"
#include "events/outside_text.h"
#include "events/sound_match.h"

namespace {

constexpr const char* kEveryKind =
    "note * * -> key_down,downup,{value}\n"
    "noteoff 1 * -> key_up,down,{value:-5..5}\n"
    "cc * 7 -> value,cross_fade,{value:255..0}\n"
    "cc * * -> midi,101,{value}\n"
    "cc14 * * -> midi,102,{value:0..127}\n"
    "pitchbend * -> mouse_position,{value:0..639},0\n"
    "program 2 * -> fader,map\n"
    "osc /a -> mixer,swap_effects\n";

void check_event(void*, const char* name, const char* argument) {
    if (!quild::is_live_event(name, argument)) __builtin_trap();
}

void match_message(void* user, const quild::MidiMessage& message) {
    if (message.status < 0x80 || message.status > 0xEF || message.data1 > 0x7F ||
        message.data2 > 0x7F)
        __builtin_trap();
    auto& state = *static_cast<std::pair<const quild::ControlMap*, quild::Cc14Pairs*>*>(user);
    quild::match_midi(*state.first, *state.second, message, nullptr, check_event);
}

void play_map(const quild::ControlMap& map) {
    quild::Cc14Pairs pairs;
    for (const quild::ControlRule& rule : map.rules) {
        quild::ControlRule again;
        bool blank = false;
        std::string error;
        if (!quild::parse_control_rule(quild::control_rule_text(rule), again, blank, error) ||
            blank)
            __builtin_trap();
    }
    for (uint8_t kind = 0x80; kind < 0xF0; kind = uint8_t(kind + 0x10)) {
        for (const uint8_t channel : {0, 1, 15}) {
            for (const uint8_t value : {0, 1, 64, 127}) {
                for (const uint8_t number : {0, 1, 7, 33, 127}) {
                    const quild::MidiMessage m{uint8_t(kind | channel), number, value};
                    quild::match_midi(map, pairs, m, nullptr, check_event);
                }
            }
        }
    }
    const quild::OscValue values[] = {{},
                                      {quild::OscValueKind::Float, 0.0f, 0},
                                      {quild::OscValueKind::Float, 1.0f, 0},
                                      {quild::OscValueKind::Float, -1e30f, 0},
                                      {quild::OscValueKind::Int, 0, 1 << 30},
                                      {quild::OscValueKind::Int, 0, -7},
                                      {quild::OscValueKind::Bool, 0, 1}};
    for (const quild::ControlRule& rule : map.rules)
        for (const quild::OscValue& v : values)
            quild::match_osc(map, rule.address, v, nullptr, check_event);
    // Sound rules hear silence, a loud hit on the beat and the fastest tempo,
    // block by block, then quiet again: their events must be live ones too.
    std::vector<quild::SoundRuleState> states(map.rules.size());
    quild::SoundReading loud;
    loud.level = 1;
    for (float& band : loud.bands) band = 1;
    loud.onset = loud.beat = 1;
    loud.tempo = 300;
    const quild::SoundReading readings[] = {{}, loud, loud, {}};
    for (const quild::SoundReading& reading : readings) {
        for (int block = 0; block < 4; ++block) quild::hear_sound(map, states, reading, 0.0058);
        quild::emit_sound_events(map, states, nullptr, check_event);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return -1;
    if ((data[0] & 1) == 0) {
        if (size > 4096) return -1;  // a map is a page of text; longer says nothing new
        quild::ControlMap map;
        std::vector<quild::ControlMapError> errors;
        quild::parse_control_map(
            std::string_view(reinterpret_cast<const char*>(data + 1), size - 1), map, errors);
        play_map(map);
        return 0;
    }
    static const quild::ControlMap every_kind = [] {
        quild::ControlMap map;
        std::vector<quild::ControlMapError> errors;
        quild::parse_control_map(kEveryKind, map, errors);
        if (!errors.empty() || map.rules.size() != 8) __builtin_trap();
        return map;
    }();
    quild::Cc14Pairs pairs;
    std::pair<const quild::ControlMap*, quild::Cc14Pairs*> state{&every_kind, &pairs};
    quild::split_midi_bytes(data + 1, size - 1, &state, match_message);
    return 0;
}
