/*
 * Turns sound readings into controller-map events in two stages. hear_sound runs once per analysed
 * block and updates each sound rule's SoundRuleState: its smoothed value, its threshold crossing
 * and any pending trigger. emit_sound_events runs once per frame, reads those states, hands events
 * to the callback and clears the pending marks. Both index the states span like map.rules and skip
 * rules whose source is not sound.
 */
#include "events/sound_match.h"

#include <algorithm>
#include <cmath>

namespace quild {

namespace {

// The share of the way to `target` a value moves in one block, for a
// time constant of `ms` (0: all the way).
float smoothing_step(int32_t ms, double block_seconds) {
    // A zero or negative time constant jumps straight to the reading; otherwise the share is 1 -
    // e^(-t/ms), so a 10 ms block with ms 10 moves about 0.63 of the way, and longer constants
    // follow more slowly.
    if (ms <= 0) return 1.0f;
    return float(1.0 - std::exp(-block_seconds * 1000.0 / double(ms)));
}

}  // namespace

float sound_value(const ControlRule& rule, const SoundReading& reading) {
    switch (rule.sound) {
        case SoundFeature::Level:
            return reading.level;
        case SoundFeature::Band:
            // A band number outside 0..kSoundBands-1 reads as 0 rather than indexing past the
            // bands.
            return rule.number >= 0 && rule.number < kSoundBands ? reading.bands[rule.number] : 0;
        case SoundFeature::Onset:
            return reading.onset != 0 ? 1.0f : 0.0f;
        case SoundFeature::Beat:
            return reading.beat != 0 ? 1.0f : 0.0f;
        case SoundFeature::Tempo:
            return reading.tempo;
    }
    return 0;
}

void hear_sound(const ControlMap& map, std::span<SoundRuleState> states,
                const SoundReading& reading, double block_seconds) {
    // Only rules that have a state are moved on; a short span leaves the later rules untouched.
    const size_t count = std::min(map.rules.size(), states.size());
    for (size_t i = 0; i < count; ++i) {
        const ControlRule& rule = map.rules[i];
        if (rule.source != ControlSource::Sound) continue;
        SoundRuleState& state = states[i];
        const float heard = sound_value(rule, reading);
        if (is_sound_trigger(rule.sound)) {
            state.value = heard;
            if (heard > 0) state.fired = 1;
            continue;
        }
        // The first reading is taken as it is, so the smoothed value does not start by climbing up
        // from 0.
        if (state.primed == 0) {
            state.value = heard;
            state.primed = 1;
        } else {
            // A rising value follows the attack constant and a falling one follows the release
            // constant.
            const int32_t ms = heard > state.value ? rule.attack_ms : rule.release_ms;
            state.value += (heard - state.value) * smoothing_step(ms, block_seconds);
        }
        if (!rule.has_threshold) continue;
        const bool above = state.value > rule.threshold;
        // Fires only on the block that crosses upwards; staying above fires nothing more until the
        // value falls back to or below the threshold.
        if (above && state.above == 0) state.fired = 1;
        state.above = above ? 1 : 0;
    }
}

void emit_sound_events(const ControlMap& map, std::span<SoundRuleState> states, void* user,
                       ControlEmit emit) {
    const size_t count = std::min(map.rules.size(), states.size());
    char argument[32];
    for (size_t i = 0; i < count; ++i) {
        const ControlRule& rule = map.rules[i];
        if (rule.source != ControlSource::Sound) continue;
        SoundRuleState& state = states[i];
        const SourceRange range = rule_range(rule);
        // A trigger writes its top: it fired.
        const double value = is_sound_trigger(rule.sound) ? range.high : double(state.value);
        if (is_sound_trigger(rule.sound) || rule.has_threshold) {
            // fired is cleared here, so a rule that fired in several blocks of one frame gives
            // just one event.
            if (state.fired == 0) continue;
            state.fired = 0;
        } else {
            if (state.primed == 0) continue;
            const long number = control_number(rule, value, range);
            // A value rule writes only when its number changes, so repeated equal readings stay
            // quiet.
            if (number == state.written) continue;
            state.written = int32_t(number);
        }
        control_argument(rule, value, range, argument, sizeof argument);
        emit(user, rule.name.c_str(), argument);
    }
}

}  // namespace quild
