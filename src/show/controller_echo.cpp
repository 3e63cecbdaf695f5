/*
 * Turns the map's cc rules into echo targets and keeps them in step with the show.
 * plan_controller_echo picks the rules that set one controller slot or variable.
 * note_controller_input records what each incoming controller change left the show at.
 * echo_controllers runs after a frame and sends a controller change for each target whose show
 * value has moved since then. Both of those write each target's sent and state_at_sent, so a
 * controller's own move is not echoed back until the show value changes again.
 */
#include "show/controller_echo.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "events/argument.h"
#include "events/variables.h"
#include "platform/midi.h"
#include "show/engine.h"
#include "show/show_variables.h"

namespace quild {

namespace {

// The controller slot of controllers 101-108 and 111-118, or -1.
int16_t controller_slot(int32_t controller) {
    if (controller >= 101 && controller <= 108) return int16_t(controller - 101);
    if (controller >= 111 && controller <= 118) return int16_t(controller - 111 + 8);
    return -1;
}

// The target a rule stands for; false when it has none.
bool target_of(const ControlRule& rule, EchoTarget& target) {
    if (rule.source != ControlSource::Cc || rule.number == kAnyControl ||
        rule.placeholder == Placeholder::None || !rule.after.empty() || rule.before.empty() ||
        rule.before.back() != ',')
        return false;
    // The one field between the event name and the placeholder, without its trailing comma: a rule
    // "midi" with before "103," gives field "103" and slot 2.
    const std::string_view field(rule.before.data(), rule.before.size() - 1);
    if (field.find(',') != std::string_view::npos) return false;
    if (rule.name == "midi") {
        if (!is_number(field)) return false;
        target.slot = controller_slot(read_number(field));
        if (target.slot < 0) return false;
    } else if (rule.name == "value") {
        const int row = find_variable(field);
        if (row < 0) return false;
        target.variable = int16_t(row);
    } else {
        return false;
    }
    // A * target starts on channel 0 until a message tells it the controller's channel.
    target.any_channel = rule.channel == kAnyControl;
    target.channel = uint8_t(target.any_channel ? 0 : rule.channel);
    target.number = uint8_t(rule.number);
    target.placeholder = rule.placeholder;
    target.low = rule.low;
    target.high = rule.high;
    return true;
}

int32_t state_of(Engine& engine, const EchoTarget& target) {
    if (target.slot >= 0) return engine.mixer.input.controller_slots[target.slot];
    return variable_ref(engine, target.variable);
}

// The controller value that stands for `state`, through the rule backwards.
int32_t controller_value(const EchoTarget& target, int32_t state) {
    if (target.placeholder == Placeholder::Value || target.high == target.low)
        return std::clamp(state, 0, 127);
    // Inverse of the rule's scaling: with low 0 and high 1000, a state of 500 gives t 0.5, and
    // 63.5 rounds to 64; states outside the range clamp to 0 or 127.
    const double t = (double(state) - target.low) / (double(target.high) - target.low);
    return int32_t(std::clamp(std::lround(t * 127.0), 0L, 127L));
}

}  // namespace

void plan_controller_echo(ControllerEcho& echo, const ControlMap& map, const ControlMap& learned) {
    echo.count = 0;
    for (const ControlMap* rules : {&map, &learned}) {
        for (const ControlRule& rule : rules->rules) {
            if (echo.count == kEchoTargets) return;
            EchoTarget target;
            if (target_of(rule, target)) echo.targets[echo.count++] = target;
        }
    }
}

void note_controller_input(Engine& engine, const MidiMessage& message) {
    if ((message.status & 0xF0) != 0xB0) return;
    ControllerEcho& echo = engine.controller_echo;
    for (int32_t i = 0; i < echo.count; ++i) {
        EchoTarget& target = echo.targets[i];
        const uint8_t channel = message.status & 0x0F;
        if (target.number != message.data1 || (!target.any_channel && target.channel != channel))
            continue;
        // A * target takes the channel of the last message, so echoes go where the controller last
        // spoke.
        target.channel = channel;
        target.sent = message.data2;
        // Read after the message acted, so echo_controllers sees this state as already sent and
        // skips it.
        target.state_at_sent = state_of(engine, target);
    }
}

void echo_controllers(Engine& engine, platform::Midi& out) {
    ControllerEcho& echo = engine.controller_echo;
    for (int32_t i = 0; i < echo.count; ++i) {
        EchoTarget& target = echo.targets[i];
        const int32_t state = state_of(engine, target);
        // A target with sent -1 is always evaluated, so the first frame after planning sends the
        // current state.
        if (target.sent >= 0 && state == target.state_at_sent) continue;
        const int32_t value = controller_value(target, state);
        target.state_at_sent = state;
        if (value == target.sent) continue;
        target.sent = value;
        const uint8_t bytes[3] = {uint8_t(0xB0 | target.channel), target.number, uint8_t(value)};
        out.send_output(bytes, sizeof bytes);
    }
}

}  // namespace quild
