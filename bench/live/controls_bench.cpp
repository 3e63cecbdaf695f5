// What a controller map and feedback add to the engine thread: matching one
// MIDI message against a 25-rule map (the pads-and-faders example), and one
// busy frame's feedback (eight events, a fader change, the time) written and
// sent to a loopback socket. Both run once per message or frame and must stay
// far below the frame's 10 ms.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "effects/effects.h"
#include "events/control_map.h"
#include "events/control_match.h"
#include "platform/osc_sender.h"
#include "show/engine.h"
#include "show/feedback.h"

namespace quild {
namespace {

ControlMap example_map() {
    std::ifstream in(std::string(QUILD_SOURCE_DIR) + "/maps/pads_and_faders.map");
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    ControlMap map;
    std::vector<ControlMapError> errors;
    parse_control_map(text, map, errors);
    return map;
}

void count_event(void* user, const char*, const char*) {
    ++*static_cast<int64_t*>(user);
}

void BM_MatchMidi(benchmark::State& state) {
    const ControlMap map = example_map();
    Cc14Pairs pairs;
    int64_t events = 0;
    // A fader move, a pad hit, its release, an unmapped controller.
    const MidiMessage messages[] = {{0xB0, 24, 77}, {0x90, 44, 100}, {0x80, 44, 0}, {0xB0, 101, 3}};
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(match_midi(map, pairs, messages[i++ % 4], &events, count_event));
    }
    state.counters["rules"] = double(map.rules.size());
}
BENCHMARK(BM_MatchMidi);

void BM_FeedbackFrame(benchmark::State& state) {
    const int receiver = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(receiver, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(receiver, reinterpret_cast<sockaddr*>(&address), &length);
    platform::OscSender sender;
    std::string error;
    sender.open("127.0.0.1:" + std::to_string(ntohs(address.sin_port)), error);
    auto engine = std::make_unique<Engine>();
    engine->mixer.effects = default_effect_table();
    engine->feedback.out = &sender;
    char drain[512];
    int32_t frame = 0;
    for (auto _ : state) {
        ++frame;
        engine->clock.show_time = frame * 10;
        for (int32_t e = 0; e < 8; ++e) note_applied_event(engine->feedback, "midi", "101,64");
        engine->mixer.state.cross_fade = frame & 255;
        send_feedback(*engine);
        state.PauseTiming();
        while (::recv(receiver, drain, sizeof drain, MSG_DONTWAIT) > 0) {
        }
        state.ResumeTiming();
    }
    state.counters["sent"] = double(sender.sent());
    state.counters["dropped"] = double(sender.dropped());
    ::close(receiver);
}
BENCHMARK(BM_FeedbackFrame);

}  // namespace
}  // namespace quild
