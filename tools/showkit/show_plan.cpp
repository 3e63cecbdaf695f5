// The sections of the default show. Each section names its transition, how
// the fader moves, the music under it and its cues (effects put on decks,
// keys, mixer actions, variables), timed in beats from the section's start.
#include "show_plan.h"

namespace showkit {
namespace {

// Deck cues: under the name "effect", the argument is the deck word, a comma and the effect, e.g.
// "down,quild_title".
Cue down(float beat, const char* effect) {
    return {beat, "effect", std::string("down,") + effect};
}
Cue up(float beat, const char* effect) {
    return {beat, "effect", std::string("up,") + effect};
}
// Only the press is listed here; make_score adds the matching key_up half a beat later. The key
// text goes through as written, so "lctrl Q" keeps its space.
Cue key(float beat, const char* deck, const char* k) {
    return {beat, "key_down", std::string(deck) + "," + k};
}
// The action name goes through unchanged, e.g. "swap_effects" or "copy_effect_up".
Cue mixer(float beat, const char* action) {
    return {beat, "mixer", action};
}
// The integer is written in decimal after the variable name, e.g. "seq_play,1".
Cue value(float beat, const char* variable, int v) {
    return {beat, "value", std::string(variable) + "," + std::to_string(v)};
}
// A transition cue inside a section; make_score also emits one at every section start from the
// section's own transition field.
Cue fader(float beat, const char* transition) {
    return {beat, "fader", transition};
}
// Coordinates are written as given, so the -5 in the globe section comes out as "-5".
Cue mouse(float beat, int x, int y) {
    return {beat, "mouse_position", std::to_string(x) + "," + std::to_string(y)};
}

// Entries list, in order, title, bars, transition, fader move, low, high, arrangement and cues.
// Twelve sections: eleven of 8 bars and a closing one of 6, 94 bars or 188 s in all at 2 s per
// bar. Cue beats stay inside their section, below 32 beats for 8 bars and 24 for 6.
std::vector<Section> build() {
    using F = FaderMove;
    using A = Arrangement;
    // The breakdown's eight fader cues all fall on beat 15 and stay in table order through
    // make_score's stable sort; the turn to "1stripe" comes at beat 20.
    return {
        {"opening: the title cycle cross-fades into a badly tuned television; key Q on "
         "the television cleans it and wipes in the face",
         8,
         "cross",
         F::kRampUp,
         0,
         127,
         A::kPad,
         {down(0, "quild_title"), up(0, "quild_tv"), value(0, "cross_fade", 0),
          key(24, "up", "Q")}},
        {"the broken set: the decks swap, the television strobes against the opening faces",
         8,
         "strobo",
         F::kPulse,
         0,
         96,
         A::kPadBass,
         {mixer(0, "swap_effects"), up(0, "quild_open"), key(8, "down", "Q"), key(20, "down", "Q"),
          down(28, "quild_tv")}},
        {"faces open: the map wipes (iris, then bars with an outline) reveal the rippling "
         "faces; keys Q W E R drive their sweep, flash cycle and clouds",
         8,
         "map",
         F::kRiseFall,
         0,
         127,
         A::kGroove,
         {down(0, "quild_open"), up(0, "quild_fface"), value(0, "fader_map_num", 0),
          value(0, "fader_outline", 0), key(8, "up", "Q"), key(16, "up", "W"),
          value(16, "fader_map_num", 23), value(16, "fader_outline", 1), key(20, "up", "E"),
          key(24, "up", "R"), value(31, "fader_outline", 0)}},
        {"ripples: the faces on the down deck, the turning head keyed through by brightness",
         8,
         "luma_key",
         F::kSway,
         20,
         110,
         A::kFull,
         {down(0, "quild_fface"), up(0, "quild_headrot"), key(4, "down", "E"), key(12, "down", "W"),
          key(14, "down", "R"), key(20, "down", "Q"), key(28, "up", "Q")}},
        {"turning head: the bars shade the head; the up deck takes a copy of the head, fades "
         "it with Q and starts it again",
         8,
         "shade",
         F::kRiseFall,
         0,
         110,
         A::kFull,
         {down(0, "quild_headrot"), up(0, "quild_up"), mixer(16, "copy_effect_up"),
          key(20, "up", "Q"), mixer(24, "init_up_effect"), up(30, "quild_up")}},
        {"the globe rolls; documentary stripes cut in on the beat; the mouse wanders",
         8,
         "stripe",
         F::kPulse,
         10,
         110,
         A::kGroove,
         {down(0, "quild_rot"),
          up(0, "quild_doc"),
          mouse(0, 320, 240),
          key(8, "up", "W"),
          mouse(8, 100, 400),
          key(16, "up", "E"),
          mouse(16, 600, 20),
          {16.5f, "mouse_buttons", "1,0"},
          {17, "mouse_buttons", "0,0"},
          key(24, "up", "Q"),
          mouse(24, 320, -5)}},
        {"documentary: the film loop changes sequence with E, W and Q; the credits roll "
         "through thick stripes",
         8,
         "fat_stripe",
         F::kSway,
         0,
         127,
         A::kFull,
         {down(0, "quild_doc"), up(0, "quild_credits"), key(8, "down", "E"), key(16, "down", "W"),
          key(24, "down", "Q")}},
        {"the tower: Q drops the tower into place, the globe pushes it out, W burns it; the "
         "down deck then copies the globe and restarts it",
         8,
         "shift1",
         F::kRampUp,
         0,
         127,
         A::kFull,
         {down(0, "quild_tower"), up(0, "quild_rot"), key(4, "down", "Q"), key(20, "down", "W"),
          mixer(28, "copy_effect_down"), mixer(30, "init_down_effect")}},
        {"wild: the tumbling mesh glitches on Q and pushes the tower up and down",
         8,
         "shift2",
         F::kSway,
         0,
         127,
         A::kFull,
         {down(0, "quild_wild"), up(0, "quild_tower"), key(4, "down", "Q"), key(8, "up", "Q"),
          key(14, "down", "Q"), mixer(16, "init_downup_effect"), key(24, "up", "W"),
          key(26, "down", "Q")}},
        {"breakdown: one stripe of the mesh over frozen bars; the transition ring plays "
         "eight transitions frame by frame for one bar",
         8,
         "1stripe",
         F::kPulse,
         20,
         127,
         A::kBreak,
         {down(0, "quild_up"), up(0, "quild_wild"), key(4, "up", "Q"), down(8, "quild"),
          up(12, "quild"), up(14, "quild_wild"), fader(15, "cross"), fader(15, "strobo"),
          fader(15, "stripe"), fader(15, "fat_stripe"), fader(15, "shift1"), fader(15, "shift2"),
          fader(15, "luma_key"), fader(15, "shade"), value(16, "seq_play", 1),
          value(20, "seq_play", 0), fader(20, "1stripe"), key(20, "up", "Q"),
          down(24, "quild_up")}},
        {"the end scene: red flash, sparkles and black bursts from Q E R W, through a "
         "spiral map that is turned inside out halfway",
         8,
         "map",
         F::kRampUp,
         0,
         127,
         A::kFull,
         {down(0, "quild_end"), up(0, "black"), value(0, "fader_map_num", 5), key(2, "down", "Q"),
          key(6, "down", "E"), key(10, "down", "R"), value(16, "fader_invert", 1),
          down(16, "black"), up(16, "quild_end"), key(18, "downup", "lctrl Q"), key(22, "up", "W"),
          key(26, "up", "E"), key(28, "up", "R"), key(30, "downup", "rctrl Q")}},
        {"curtain: the credits under the title, then both decks dissolve to black",
         6,
         "cross",
         F::kRampUp,
         0,
         64,
         A::kOutro,
         {down(0, "quild_credits"), up(0, "quild_title"), down(12, "quild_splash"),
          up(16, "quild_splash")}},
    };
}

}  // namespace

// Builds the table once, on the first call, as a function-local static whose initialisation C++11
// makes thread-safe; every caller gets a reference to that same vector for the rest of the
// program.
const std::vector<Section>& show_sections() {
    static const std::vector<Section> sections = build();
    return sections;
}

// Sums bars times 2000 ms over the sections before index, e.g. index 2 gives 32000 ms. An index
// past the end stops at the table's size, so it returns the whole show's length.
int section_start_ms(std::size_t index) {
    int ms = 0;
    const auto& s = show_sections();
    for (std::size_t i = 0; i < index && i < s.size(); ++i) ms += s[i].bars * kBarMs;
    return ms;
}

// Start of the section after the last one: 188000 ms, printed as "00:03:08.000".
int show_length_ms() {
    return section_start_ms(show_sections().size());
}

}  // namespace showkit
