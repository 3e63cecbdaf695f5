// Inputs of fuzz_controls: a map with a rule of every source kind and a few
// broken lines (mode byte 0), and raw MIDI with running status, SysEx, real
// time and system common bytes (mode byte 1).
#include <string>

#include "seeds.h"

namespace quild::seeds {
namespace {

Bytes with_mode(uint8_t mode, const Bytes& rest) {
    Bytes b{mode};
    b.insert(b.end(), rest.begin(), rest.end());
    return b;
}

Bytes text(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

}  // namespace

void write_control_seeds(const std::filesystem::path& dir) {
    write_seed(dir, "map-every-kind",
               with_mode(0, text("# pads and faders\n"
                                 "note 1 36 -> fader,strobo\n"
                                 "noteoff * 38 -> key_up,down,A\n"
                                 "cc * 21 -> midi,101,{value}  # fader\n"
                                 "cc14 1 1 -> value,cross_fade,{value:0..255}\n"
                                 "pitchbend 1 -> midi,101,{value:127..0}\n"
                                 "program 1 * -> mixer,swap_effects\n"
                                 "osc /1/fader1 -> midi,101,{value:0..127}\n")));
    write_seed(dir, "map-broken",
               with_mode(0, text("note 17 36 -> fader,strobo\n"
                                 "cc 1 7 -> midi,{value},{value}\n"
                                 "cc 1 7 -> key_down,down,{value:0..-99999999999}\n"
                                 "osc x -> end\n"
                                 "note 1 1 fader,map\r\n")));
    write_seed(dir, "raw-running-status", with_mode(1, {0x90, 36, 100, 37, 0, 0xB0, 1, 64, 33, 0}));
    write_seed(dir, "raw-sysex-and-real-time",
               with_mode(1, {0xF0, 0x7E, 0x7F, 0x09, 0xF8, 0x01, 0xF7, 0xC1, 5, 0xFE, 6, 0xF2, 1, 2,
                             0xE0, 0, 64}));
}

}  // namespace quild::seeds
