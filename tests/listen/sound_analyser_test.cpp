// The analyser on synthetic sound: a sine lights its own band most, clicks
// give onsets where they are and in the block that holds them, a steady tone
// or noise fires once as it starts, a 120 BPM click track gives its tempo and
// its beats, and silence gives nothing at all.
#include "media/listen/sound_analyser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "listen/signals.h"

namespace quild::media {
namespace {

// Every block of `mono` through an analyser, with a reading per block.
struct Heard {
    std::vector<SoundReading> readings;
    std::vector<double> onsets;  // seconds, where the analyser placed them
    std::vector<double> beats;
    double tempo_found_at =
        -1;  // the first second from which the tempo stays within 1 BPM of `bpm`
};

Heard listen(const std::vector<float>& mono, uint32_t rate, double bpm = 0) {
    SoundAnalyser analyser(rate);
    EXPECT_TRUE(analyser.ready());
    Heard heard;
    for (size_t at = 0; at + kListenBlock <= mono.size(); at += kListenBlock) {
        SoundReading reading;
        analyser.analyse(mono.data() + at, 1, reading);
        if (reading.onset) heard.onsets.push_back(double(analyser.onset_at()) / rate);
        if (reading.beat) heard.beats.push_back(double(analyser.beat_at()) / rate);
        const bool near = std::fabs(reading.tempo - bpm) <= 1.0;
        if (!near) heard.tempo_found_at = -1;
        if (near && heard.tempo_found_at < 0) heard.tempo_found_at = double(at) / rate;
        heard.readings.push_back(reading);
    }
    return heard;
}

double nearest(const std::vector<double>& times, double t) {
    double best = 1e9;
    for (double x : times)
        if (std::fabs(x - t) < std::fabs(best)) best = x - t;
    return best;
}

TEST(SoundAnalyser, ASineAtEachBandsCentreLightsThatBandMost) {
    for (uint32_t rate : {44100u, 48000u}) {
        for (int32_t band = 0; band < kSoundBands; ++band) {
            const double centre = std::sqrt(band_low_hz(band) * band_high_hz(band));
            const Heard heard = listen(test::sine(centre, 0.5, rate, 0.5f), rate);
            const SoundReading& last = heard.readings.back();
            const int32_t loudest =
                int32_t(std::max_element(last.bands, last.bands + kSoundBands) - last.bands);
            EXPECT_EQ(loudest, band) << centre << " Hz at " << rate;
            // Half of full scale is -6 dB: 0.9 of the -60..0 range.
            EXPECT_NEAR(last.bands[band], 0.9f, 0.03f) << centre << " Hz";
            // A sine's RMS is 0.7 of its peak: -9 dBFS here (a block holds
            // whole periods nearly enough from band 5 up).
            if (band >= 4) {
                EXPECT_NEAR(last.level, 1.0f - 9.03f / 60.0f, 0.01f) << centre << " Hz";
            }
        }
    }
}

TEST(SoundAnalyser, ClicksGiveOnsetsWithinTenMilliseconds) {
    const uint32_t rate = 48000;
    const std::vector<double> times = {0.5, 0.81, 1.2, 1.45, 2.0, 2.3, 2.95, 3.5, 3.62, 4.1};
    const Heard heard = listen(test::clicks(times, 5.0, rate), rate);
    ASSERT_EQ(heard.onsets.size(), times.size());
    double worst = 0;
    for (double t : times) worst = std::max(worst, std::fabs(nearest(heard.onsets, t)));
    std::printf("onset timing error: at most %.1f ms over %zu clicks\n", worst * 1000,
                times.size());
    EXPECT_LE(worst, 0.010);
}

// A live input's onset reaches the picture within a block and a frame only
// if the analyser tells it in the block that brings the hit, wherever in
// the block it lies, alone or over a bed of music. Over a bed, a click in the
// block's last 16 samples (a third of a millisecond of it) may be told in the
// next block: the analysis window fades out over them.
TEST(SoundAnalyser, AnOnsetIsToldInTheBlockThatHoldsTheClick) {
    const uint32_t rate = 48000;
    const uint32_t click_block = 100;  // a second and a half of the bed before the click
    struct Bed {
        const char* name;
        float amplitude;               // of a 220 Hz tone, and of white noise
        std::vector<uint32_t> within;  // where the click starts in its block
    };
    const std::vector<uint32_t> anywhere = {0, 1, 63, 64, 100, 191, 192, 230, 239, 250, 255};
    const std::vector<uint32_t> before_fade = {0, 1, 63, 64, 100, 191, 192, 230, 239};
    const Bed beds[] = {
        {"silence", 0.0f, anywhere},
        {"a quiet bed", 0.02f, before_fade},
        {"a loud bed", 0.2f, before_fade},
    };
    for (const Bed& bed : beds) {
        for (uint32_t within : bed.within) {
            const size_t click = size_t(click_block) * kListenBlock + within;
            std::vector<float> mono = test::sine(220, 2.0, rate, bed.amplitude);
            uint32_t noise = 5;
            for (float& s : mono) {
                noise = noise * 1664525u + 1013904223u;
                s += bed.amplitude * float(int32_t(noise >> 8) - (1 << 23)) / float(1 << 23);
            }
            test::add_click(mono, click, rate, noise);
            SoundAnalyser analyser(rate);
            std::vector<uint32_t> onset_blocks;  // past the bed's own start
            for (uint32_t b = 0; b < click_block + 20; ++b) {
                SoundReading reading;
                analyser.analyse(mono.data() + size_t(b) * kListenBlock, 1, reading);
                if (reading.onset && b > 0) onset_blocks.push_back(b);
                // Placed on the quarter block that holds the click, or the
                // next one's first sample when the click is the last of it.
                if (reading.onset && b == click_block) {
                    EXPECT_NEAR(double(analyser.onset_at()), double(click), kListenBlock / 4 - 1)
                        << bed.name << ", click at sample " << within;
                }
            }
            EXPECT_EQ(onset_blocks, std::vector<uint32_t>{click_block})
                << bed.name << ", click at sample " << within << " of its block";
        }
    }
}

// A sound that holds still is an onset where it starts and nowhere after.
TEST(SoundAnalyser, ASteadyToneOrNoiseFiresOnlyAsItStarts) {
    const uint32_t rate = 48000;
    const double start = 0.5;
    struct Case {
        const char* name;
        std::vector<float> sound;  // from `start` on
    };
    std::vector<float> noise(size_t(rate) * 4);
    uint32_t seed = 3;
    for (float& s : noise) {
        seed = seed * 1664525u + 1013904223u;
        s = 0.3f * float(int32_t(seed >> 8) - (1 << 23)) / float(1 << 23);
    }
    std::vector<float> chord = test::sine(220, 4.0, rate, 0.2f);
    const std::vector<float> third = test::sine(277, 4.0, rate, 0.2f);
    const std::vector<float> fifth = test::sine(330, 4.0, rate, 0.2f);
    for (size_t i = 0; i < chord.size(); ++i) chord[i] += third[i] + fifth[i];
    const Case cases[] = {
        {"a 1 kHz tone", test::sine(1000, 4.0, rate, 0.5f)},
        {"a quiet 60 Hz hum", test::sine(60, 4.0, rate, 0.01f)},
        {"a chord whose notes beat", chord},
        {"white noise", noise},
    };
    for (const Case& c : cases) {
        std::vector<float> mono(size_t(start * rate), 0.0f);
        mono.insert(mono.end(), c.sound.begin(), c.sound.end());
        const Heard heard = listen(mono, rate);
        ASSERT_EQ(heard.onsets.size(), 1u) << c.name;
        EXPECT_NEAR(heard.onsets[0], start, 0.002) << c.name;
    }
}

TEST(SoundAnalyser, A120BpmClickTrackGivesItsTempoAndBeats) {
    const uint32_t rate = 44100;
    const std::vector<double> times = test::beat_times(120, 0.25, 12.0);
    const Heard heard = listen(test::clicks(times, 12.0, rate), rate, 120);
    std::printf("120 BPM click track: tempo within 1 BPM from %.2f s on\n", heard.tempo_found_at);
    ASSERT_GE(heard.tempo_found_at, 0);
    EXPECT_LE(heard.tempo_found_at, 4.0);
    // Every beat after the lock lies on a click.
    ASSERT_FALSE(heard.beats.empty());
    double worst = 0;
    size_t after_lock = 0;
    for (double beat : heard.beats) {
        if (beat < heard.tempo_found_at) continue;
        ++after_lock;
        worst = std::max(worst, std::fabs(nearest(times, beat)));
    }
    std::printf("beats: %zu after the lock, at most %.1f ms from a click\n", after_lock,
                worst * 1000);
    EXPECT_GE(after_lock, 14u);
    EXPECT_LE(worst, 0.020);
}

TEST(SoundAnalyser, SilenceGivesNothing) {
    const Heard heard = listen(std::vector<float>(48000 * 6, 0.0f), 48000);
    for (const SoundReading& r : heard.readings) {
        EXPECT_EQ(r.level, 0.0f);
        EXPECT_EQ(r.onset, 0);
        EXPECT_EQ(r.beat, 0);
        for (float band : r.bands) EXPECT_EQ(band, 0.0f);
    }
}

}  // namespace
}  // namespace quild::media
