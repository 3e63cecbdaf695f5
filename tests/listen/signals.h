// Synthetic sound for the listening tests: sines, click tracks and silence,
// mono samples -1..1 at a chosen rate, made the same way on every run.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace quild::test {

inline std::vector<float> sine(double hz, double seconds, uint32_t rate, float amplitude) {
    std::vector<float> out(size_t(seconds * rate));
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = amplitude * float(std::sin(2.0 * M_PI * hz * double(i) / rate));
    return out;
}

// A click: a burst of noise that dies away in a few milliseconds, as a
// metronome's or a drum machine's rim shot.
inline void add_click(std::vector<float>& out, size_t at, uint32_t rate, uint32_t& noise) {
    const size_t length = rate / 20;  // 50 ms
    for (size_t i = 0; i < length && at + i < out.size(); ++i) {
        noise = noise * 1664525u + 1013904223u;
        const float white = float(int32_t(noise >> 8) - (1 << 23)) / float(1 << 23);
        out[at + i] += 0.8f * white * float(std::exp(-double(i) / (0.008 * rate)));
    }
}

// Clicks at `times` (seconds) over `seconds` of silence.
inline std::vector<float> clicks(const std::vector<double>& times, double seconds, uint32_t rate) {
    std::vector<float> out(size_t(seconds * rate), 0.0f);
    uint32_t noise = 1;
    for (double t : times) add_click(out, size_t(t * rate + 0.5), rate, noise);
    return out;
}

// A click every beat at `bpm` from `first` (seconds) on.
inline std::vector<double> beat_times(double bpm, double first, double seconds) {
    std::vector<double> times;
    for (double t = first; t < seconds; t += 60.0 / bpm) times.push_back(t);
    return times;
}

// `mono` as the bytes of a 16-bit stereo WAV file at `rate` (both channels alike).
inline std::string wav_bytes(const std::vector<float>& mono, uint32_t rate) {
    std::string wav = "RIFF";
    auto u32 = [&](uint32_t v) { wav.append(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { wav.append(reinterpret_cast<const char*>(&v), 2); };
    const uint32_t data = uint32_t(mono.size() * 4);
    u32(36 + data);
    wav += "WAVEfmt ";
    u32(16);
    u16(1);  // PCM
    u16(2);
    u32(rate);
    u32(rate * 4);
    u16(4);
    u16(16);
    wav += "data";
    u32(data);
    for (float s : mono) {
        const int16_t v = int16_t(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767));
        u16(uint16_t(v));
        u16(uint16_t(v));
    }
    return wav;
}

}  // namespace quild::test
