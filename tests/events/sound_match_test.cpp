// Sound rules at work: triggers fire once a frame, thresholds fire on the way
// up, values are written when what they write changes, and smoothing follows
// its time constants.
#include "events/sound_match.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "events/parsed_map.h"

namespace quild {
namespace {

constexpr double kBlock = 256.0 / 44100.0;

void collect(void* user, const char* name, const char* argument) {
    static_cast<std::vector<std::string>*>(user)->push_back(std::string(name) + "," + argument);
}

// A frame: the readings, then the events they made.
std::vector<std::string> frame(const ControlMap& map, std::vector<SoundRuleState>& states,
                               const std::vector<SoundReading>& readings) {
    for (const SoundReading& r : readings) hear_sound(map, states, r, kBlock);
    std::vector<std::string> events;
    emit_sound_events(map, states, &events, collect);
    return events;
}

SoundReading level(float v) {
    SoundReading r;
    r.level = v;
    return r;
}

SoundReading band(int32_t b, float v) {
    SoundReading r;
    r.bands[b] = v;
    return r;
}

TEST(SoundMatch, RulesFireAsTheirKindSays) {
    const ControlMap map = parsed(
        "sound onset -> fader,strobo\n"
        "cc 1 7 -> midi,101,{value}\n"  // not a sound rule: never fires here
        "sound band 6 > 0.7 -> effect,up,quild_tv\n"
        "sound level -> value,cross_fade,{value:0..255}\n"
        "sound tempo -> midi,103,{value:0..127}\n");
    std::vector<SoundRuleState> states(map.rules.size());
    SoundReading onset = level(0.5f);
    onset.onset = 1;
    SoundReading tempo = level(0.5f);
    tempo.tempo = 150;
    struct Step {
        const char* what;
        std::vector<SoundReading> readings;
        std::vector<std::string> events;
    };
    const Step steps[] = {
        {"the first reading writes the values", {level(0)}, {"value,cross_fade,0", "midi,103,0"}},
        {"the same value writes nothing", {level(0), level(0)}, {}},
        {"two onsets in one frame fire once",
         {onset, level(0.5f), onset},
         {"fader,strobo", "value,cross_fade,128"}},
        {"a band rising past its threshold",
         {band(5, 0.8f)},
         {"effect,up,quild_tv", "value,cross_fade,0"}},
        {"staying above fires no more", {band(5, 0.9f), band(5, 0.75f)}, {}},
        {"falling to it is not above", {band(5, 0.7f)}, {}},
        {"and rising again fires again", {band(5, 0.71f)}, {"effect,up,quild_tv"}},
        {"the tempo over 0..300 BPM", {tempo}, {"value,cross_fade,128", "midi,103,64"}},
        {"no frames of sound, nothing", {}, {}},
    };
    for (const Step& step : steps)
        EXPECT_EQ(frame(map, states, step.readings), step.events) << step.what;
}

TEST(SoundMatch, SmoothingFollowsItsAttackAndRelease) {
    const ControlMap map = parsed("sound level ~ 50ms/200ms -> midi,101,{value:0..1000}\n");
    std::vector<SoundRuleState> states(map.rules.size());
    hear_sound(map, states, level(0), kBlock);
    // About one time constant of a rise (9 blocks, 52 ms): 65 % of the way.
    const int blocks = 9;
    const double seconds = blocks * kBlock;
    for (int i = 0; i < blocks; ++i) hear_sound(map, states, level(1), kBlock);
    EXPECT_NEAR(states[0].value, 1.0 - std::exp(-seconds / 0.050), 1e-4);
    for (int i = 0; i < 20 * blocks; ++i) hear_sound(map, states, level(1), kBlock);
    EXPECT_NEAR(states[0].value, 1.0f, 0.001f);
    // The release is four times slower: the same time takes off 23 %.
    for (int i = 0; i < blocks; ++i) hear_sound(map, states, level(0), kBlock);
    EXPECT_NEAR(states[0].value, std::exp(-seconds / 0.200), 1e-4);
    std::vector<std::string> events;
    emit_sound_events(map, states, &events, collect);
    EXPECT_EQ(events, std::vector<std::string>{"midi,101,770"});
}

}  // namespace
}  // namespace quild
