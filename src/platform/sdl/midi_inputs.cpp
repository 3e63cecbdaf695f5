#include "platform/sdl/midi_inputs.h"

#include <RtMidi.h>
#include <unistd.h>

#include <algorithm>
#include <exception>

namespace quild::platform {

namespace {

// Errors after construction (a port that vanished, a full queue) are reported
// here instead of being thrown across RtMidi's thread.
void ignore_midi_error(RtMidiError::Type, const std::string&, void*) {}

// Without a sequencer device RtMidi and ALSA would only print errors.
bool sequencer_present() {
    return access("/dev/snd/seq", R_OK | W_OK) == 0;
}

std::unique_ptr<RtMidiIn> make_input() {
    auto input = std::make_unique<RtMidiIn>(RtMidi::LINUX_ALSA, "quild");
    input->setErrorCallback(&ignore_midi_error, nullptr);
    return input;
}

// The virtual port's output side; null when it cannot be made (the inputs
// work without it).
std::unique_ptr<RtMidiOut> make_virtual_output() {
    try {
        auto output = std::make_unique<RtMidiOut>(RtMidi::LINUX_ALSA, "quild");
        output->setErrorCallback(&ignore_midi_error, nullptr);
        output->openVirtualPort("quild");
        return output;
    } catch (const std::exception&) {
        return nullptr;
    }
}

}  // namespace

void forward_midi_message(double, std::vector<unsigned char>* message, void* link_ptr) {
    auto* link = static_cast<MidiPortLink*>(link_ptr);
    if (link == nullptr || message == nullptr || link->callback == nullptr) return;
    if (!link->started.load(std::memory_order_acquire)) return;
    if (message->empty() || (message->size() > 3 && !link->system)) return;
    link->callback(link->user, link->device, message->data(),
                   static_cast<uint32_t>(message->size()));
}

MidiInputs::MidiInputs(bool virtual_port, bool system)
    : virtual_port_(virtual_port), system_(system) {}

MidiInputs::~MidiInputs() {
    for (uint32_t device = 0; device < kMaxMidiInputs; ++device) close_input(device);
    try {
        if (output_) output_->closePort();
    } catch (const std::exception&) {
    }
}

uint32_t MidiInputs::input_count() {
    hardware_ports_ = 0;
    if (!sequencer_present()) return 0;
    try {
        auto probe = make_input();
        const uint32_t room = kMaxMidiInputs - (virtual_port_ ? 1 : 0);
        hardware_ports_ = std::min<uint32_t>(probe->getPortCount(), room);
        if (virtual_port_ && !output_) output_ = make_virtual_output();
        return hardware_ports_ + (virtual_port_ ? 1 : 0);
    } catch (const std::exception&) {
        return 0;  // no ALSA sequencer: no devices
    }
}

bool MidiInputs::open_input(uint32_t device, MidiCallback callback, void* user) {
    if (device >= kMaxMidiInputs || ports_[device] || !sequencer_present()) return false;
    try {
        auto port = std::make_unique<Port>();
        port->link.device = device;
        port->link.callback = callback;
        port->link.user = user;
        port->input = make_input();
        const bool virtual_port = virtual_port_ && device == hardware_ports_;
        if (!virtual_port && device >= port->input->getPortCount()) return false;
        port->link.system = system_;
        port->input->ignoreTypes(!system_, !system_, true);
        port->input->setCallback(&forward_midi_message, &port->link);
        if (virtual_port) {
            // A virtual port has no peer to check: RtMidi throws when it cannot be made.
            port->input->openVirtualPort("quild");
        } else {
            port->input->openPort(device, "quild input");
            if (!port->input->isPortOpen()) return false;
        }
        ports_[device] = std::move(port);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// RtMidi delivers as soon as a port is open; the link drops messages until
// the port is started and after it is stopped.
void MidiInputs::start_input(uint32_t device) {
    if (device < kMaxMidiInputs && ports_[device]) {
        ports_[device]->link.started.store(true, std::memory_order_release);
    }
}

void MidiInputs::stop_input(uint32_t device) {
    if (device < kMaxMidiInputs && ports_[device]) {
        ports_[device]->link.started.store(false, std::memory_order_release);
    }
}

void MidiInputs::send_output(const uint8_t* bytes, uint32_t length) {
    if (!output_ || bytes == nullptr || length == 0) return;
    try {
        output_->sendMessage(bytes, length);
    } catch (const std::exception&) {
    }
}

// Nothing is buffered on our side, so a reset has nothing to flush.
void MidiInputs::reset_input(uint32_t) {}

void MidiInputs::close_input(uint32_t device) {
    if (device >= kMaxMidiInputs || !ports_[device]) return;
    try {
        ports_[device]->link.started.store(false, std::memory_order_release);
        ports_[device]->input->cancelCallback();
        ports_[device]->input->closePort();
    } catch (const std::exception&) {
    }
    ports_[device].reset();
}

}  // namespace quild::platform
