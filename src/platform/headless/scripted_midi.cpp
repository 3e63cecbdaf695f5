/*
 * Simulates MIDI input devices for tests. open_input stores a callback for each device,
 * start_input and stop_input switch delivery on and off, and send passes a message only to a
 * device that is both open and started.
 */
#include "platform/headless/scripted_midi.h"

#include <string>

namespace quild::platform {

ScriptedMidi::ScriptedMidi(const HeadlessOptions& options, CallLog& log)
    : options_(options), log_(log), ports_(std::make_unique<Port[]>(options.midi_devices)) {}

uint32_t ScriptedMidi::input_count() {
    log_.note("midi_device_count " + std::to_string(options_.midi_devices));
    return options_.midi_devices;
}

bool ScriptedMidi::open_input(uint32_t device, MidiCallback callback, void* user) {
    bool ok = device < options_.midi_devices && !options_.refused_midi.count(device);
    log_.note("midi_open " + std::to_string(device) + (ok ? "" : " refused"));
    if (!ok) return false;
    ports_[device].callback = callback;
    ports_[device].user = user;
    // The release store publishes callback and user before open reads true; it pairs with the
    // acquire load in send, which may run on another thread.
    ports_[device].open.store(true, std::memory_order_release);
    return true;
}

void ScriptedMidi::start_input(uint32_t device) {
    log_.note("midi_start " + std::to_string(device));
    if (device < options_.midi_devices) ports_[device].started.store(true);
}

void ScriptedMidi::stop_input(uint32_t device) {
    log_.note("midi_stop " + std::to_string(device));
    if (device < options_.midi_devices) ports_[device].started.store(false);
}

void ScriptedMidi::reset_input(uint32_t device) {
    // Only logged; a reset changes no port state.
    log_.note("midi_reset " + std::to_string(device));
}

void ScriptedMidi::close_input(uint32_t device) {
    log_.note("midi_close " + std::to_string(device));
    // The callback is kept, but send drops messages for this device while open is false.
    if (device < options_.midi_devices) ports_[device].open.store(false);
}

void ScriptedMidi::send(uint32_t device, const uint8_t* bytes, uint32_t length) {
    // A message for an out-of-range device is dropped and nothing is logged.
    if (device >= options_.midi_devices) return;
    Port& port = ports_[device];
    if (!port.open.load(std::memory_order_acquire) || !port.started.load()) return;
    if (port.callback) port.callback(port.user, device, bytes, length);
}

}  // namespace quild::platform
