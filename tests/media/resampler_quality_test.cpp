// How clean the conversion to 44,100 Hz is: pure tones from 48 kHz and
// 22.05 kHz float WAV files, measured on the 16-bit output. THD+N is what is
// left after the best-fitting sine is taken away; the image is the mirror of
// the tone about the source's Nyquist frequency folded into the output band,
// where a poor anti-alias or anti-image filter leaves it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "media/soundtrack_decoder.h"
#include "support/scratch_dir.h"

namespace quild::media {
namespace {

// A mono 32-bit float WAV file of `seconds` of a sine at half of full scale.
void write_tone(const std::string& path, uint32_t rate, double hz, double seconds) {
    const uint32_t frames = uint32_t(rate * seconds);
    std::vector<float> samples(frames);
    for (uint32_t i = 0; i < frames; ++i)
        samples[i] = float(0.5 * std::sin(2 * M_PI * hz * i / rate));
    auto u32 = [](uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [](uint16_t v) { return std::string(reinterpret_cast<const char*>(&v), 2); };
    const uint32_t data = frames * 4;
    std::string head = "RIFF" + u32(36 + data) + "WAVEfmt " + u32(16) + u16(3) + u16(1) +
                       u32(rate) + u32(rate * 4) + u16(4) + u16(32) + "data" + u32(data);
    std::ofstream file(path, std::ios::binary);
    file.write(head.data(), std::streamsize(head.size()));
    file.write(reinterpret_cast<const char*>(samples.data()), std::streamsize(data));
}

// Level in dB of what remains of `x` after the least-squares sine at `hz`
// (and a constant) is removed, against that sine.
double thd_plus_noise_db(const std::vector<double>& x, double hz) {
    const double w = 2 * M_PI * hz / 44100.0;
    double ss = 0, sc = 0, cc = 0, xs = 0, xc = 0;
    double mean = 0;
    for (double v : x) mean += v;
    mean /= double(x.size());
    for (size_t n = 0; n < x.size(); ++n) {
        const double s = std::sin(w * n), c = std::cos(w * n), v = x[n] - mean;
        ss += s * s, sc += s * c, cc += c * c, xs += v * s, xc += v * c;
    }
    const double det = ss * cc - sc * sc;
    const double a = (xs * cc - xc * sc) / det, b = (xc * ss - xs * sc) / det;
    double residual = 0, tone = 0;
    for (size_t n = 0; n < x.size(); ++n) {
        const double fit = a * std::sin(w * n) + b * std::cos(w * n);
        tone += fit * fit;
        residual += (x[n] - mean - fit) * (x[n] - mean - fit);
    }
    return 10 * std::log10(residual / tone);
}

// Level in dB of the component at `hz` against the one at `tone_hz`
// (Hann-windowed single-bin transforms).
double relative_level_db(const std::vector<double>& x, double hz, double tone_hz) {
    auto power = [&](double f) {
        double re = 0, im = 0;
        for (size_t n = 0; n < x.size(); ++n) {
            const double win = 0.5 - 0.5 * std::cos(2 * M_PI * n / (x.size() - 1));
            re += win * x[n] * std::cos(2 * M_PI * f * n / 44100.0);
            im += win * x[n] * std::sin(2 * M_PI * f * n / 44100.0);
        }
        return re * re + im * im;
    };
    return 10 * std::log10(power(hz) / power(tone_hz));
}

TEST(ResamplerQuality, TonesComeThroughCleanAtTheSixteenBitFloor) {
    const test::ScratchDir scratch("quild_quality");
    const std::string& dir = scratch.path;
    struct Case {
        uint32_t rate;
        double hz;
        double image_hz;  // where the conversion's image of the tone would fall
    } cases[] = {{48000, 1000, 47000 - 44100},
                 {48000, 15000, 44100 - (48000 - 15000)},
                 {22050, 1000, 22050 - 1000},
                 {22050, 10000, 22050 - 10000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hz);
        const std::string path = dir + "/tone.wav";
        write_tone(path, c.rate, c.hz, 1.0);
        SoundtrackDecoder decoder;
        ASSERT_TRUE(decoder.open(path)) << decoder.error();
        std::vector<int16_t> out(2 * 44100);
        out.resize(decoder.read(reinterpret_cast<uint8_t*>(out.data()), out.size() * 2) / 2);
        ASSERT_GE(out.size(), 2u * 44000);
        // The middle half second, away from the file's ends.
        std::vector<double> left;
        for (size_t i = 2 * 11025; i < 2 * 33075; i += 2) left.push_back(out[i]);
        const double thd = thd_plus_noise_db(left, c.hz);
        const double image = relative_level_db(left, c.image_hz, c.hz);
        std::printf("%u Hz source, %.0f Hz tone: THD+N %.1f dB, image at %.0f Hz %.1f dB\n", c.rate,
                    c.hz, thd, c.image_hz, image);
        // A half-scale sine in 16 bits has its quantisation noise at -92 dB.
        EXPECT_LT(thd, -85.0);
        EXPECT_LT(image, -95.0);
    }
}

}  // namespace
}  // namespace quild::media
