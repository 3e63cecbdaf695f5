// Sound files for the soundtrack tests, made by ffmpeg from one known signal,
// and the measurements taken on 44,100 Hz stereo 16-bit output.
//
// The signal: a 440 Hz sine at a quarter of full scale on every channel, and a
// one-sample click at sample `click_sample()` of the file's own rate. The
// click's place in the output shows where a seek landed; the tone's pitch shows
// that the rate was converted.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace quild::test {

inline constexpr double kToneHz = 440.0;
inline constexpr double kClickSeconds = 1.25;
inline constexpr double kOutputRate = 44100.0;

struct SoundCase {
    const char* name;
    uint32_t rate;
    uint32_t channels;
    const char* codec;  // ffmpeg output options, e.g. "-c:a libmp3lame -q:a 2"
    const char* extension;
    double seconds = 2.0;
};

inline uint64_t click_sample(uint32_t rate) {
    return static_cast<uint64_t>(std::llround(kClickSeconds * rate));
}

// Writes the signal for `c` to `path` with ffmpeg; false when ffmpeg fails.
inline bool make_sound(const SoundCase& c, const std::string& path) {
    char expr[160];
    std::snprintf(expr, sizeof expr, "0.25*sin(2*PI*%g*t)+0.6*eq(n\\,%llu)", kToneHz,
                  static_cast<unsigned long long>(click_sample(c.rate)));
    std::string channels = expr;
    for (uint32_t i = 1; i < c.channels; ++i) channels += std::string("|") + expr;
    char head[400];
    std::snprintf(head, sizeof head,
                  "ffmpeg -nostdin -y -loglevel error -f lavfi -i "
                  "\"aevalsrc='%s':s=%u:d=%g\" ",
                  channels.c_str(), c.rate, c.seconds);
    const std::string command = std::string(head) + c.codec + " '" + path + "'";
    return std::system(command.c_str()) == 0;
}

// Left channel of interleaved stereo.
inline std::vector<double> left_channel(const std::vector<int16_t>& stereo) {
    std::vector<double> left(stereo.size() / 2);
    for (size_t i = 0; i < left.size(); ++i) left[i] = stereo[2 * i];
    return left;
}

// Where the click is, in output frames with a fraction. The signal with the
// 440 Hz tone notched out is symmetric about the click whatever the click's
// phase against the output's samples, so the centre of its energy around the
// peak is the click's time. Searches frames [from, to).
inline double click_position(const std::vector<double>& x, size_t from, size_t to) {
    const double c = 2.0 * std::cos(2.0 * M_PI * kToneHz / kOutputRate);
    auto notched = [&](size_t n) {
        const double v = x[n + 1] - c * x[n] + x[n - 1];
        return v * v;
    };
    constexpr size_t kHalf = 24;
    from = std::max<size_t>(from, kHalf + 1);
    to = std::min(to, x.size() - kHalf - 1);
    size_t peak = from;
    for (size_t n = from; n < to; ++n) {
        if (notched(n) > notched(peak)) peak = n;
    }
    double sum = 0, moment = 0;
    for (size_t n = peak - kHalf; n <= peak + kHalf; ++n) {
        sum += notched(n);
        moment += notched(n) * double(n);
    }
    return sum > 0 ? moment / sum : double(peak);
}

// The tone's frequency in Hz from the rising zero crossings in [from, to).
inline double tone_frequency(const std::vector<double>& x, size_t from, size_t to) {
    double first = -1, last = -1;
    int crossings = 0;
    for (size_t n = from + 1; n < to && n < x.size(); ++n) {
        if (x[n - 1] < 0 && x[n] >= 0) {
            const double at = double(n - 1) + x[n - 1] / (x[n - 1] - x[n]);
            if (first < 0) first = at;
            last = at;
            ++crossings;
        }
    }
    if (crossings < 2) return 0;
    return (crossings - 1) * kOutputRate / (last - first);
}

}  // namespace quild::test
