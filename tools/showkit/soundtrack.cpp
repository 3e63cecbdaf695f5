// A small drum machine, bass and pad synthesiser. The chord progression
// (A minor, F, C, G) changes every bar; each section's arrangement decides
// which voices play. Noise comes from a seeded generator, so the audio is the
// same on every run.
#include "soundtrack.h"

#include <lame/lame.h>

#include <algorithm>
#include <cmath>

#include "canvas.h"
#include "show_plan.h"

namespace showkit {
namespace {

constexpr double kTau = 6.283185307179586;

// Equal-tempered pitch with note 69 at 440 Hz, e.g. note 57 is 220 Hz and note 45 is 110 Hz.
double midi_hz(int note) {
    return 440.0 * std::pow(2.0, (note - 69) / 12.0);
}

// Root notes of the four-bar progression and the chord tones above them.
constexpr int kRoots[4] = {45, 41, 48, 43};  // A2 F2 C3 G2
// Row k holds chord k's three pad tones, indexed like kRoots; the arpeggio plays them an octave
// up.
constexpr int kChord[4][3] = {{57, 60, 64}, {53, 57, 60}, {55, 60, 64}, {55, 59, 62}};

struct Voices {
    bool pad = false, bass = false, kick = false, snare = false, hats = false, arp = false;
    float pad_gain = 0.22f;
};

Voices voices_for(Arrangement a) {
    Voices v;
    switch (a) {
        case Arrangement::kPad:
            v.pad = true;
            break;
        case Arrangement::kPadBass:
            v.pad = v.bass = true;
            break;
        case Arrangement::kGroove:
            v.pad = v.bass = v.kick = v.hats = true;
            break;
        case Arrangement::kFull:
            v.pad = v.bass = v.kick = v.snare = v.hats = v.arp = true;
            break;
        case Arrangement::kBreak:
            v.pad = v.hats = v.arp = true;
            break;
        case Arrangement::kOutro:
            v.pad = true;
            v.pad_gain = 0.18f;
            break;
    }
    return v;
}

// A one-pole low-pass filter.
struct LowPass {
    double y = 0.0;
    // Moves y a fraction a toward x and returns it; a = 1 passes x through. State persists, so
    // each voice needs its own filter.
    double step(double x, double a) { return y += a * (x - y); }
};

// Over one cycle: 0 gives 0, 0.25 gives 0.5, climbing to just under 1 before jumping to -1 at 0.5.
double saw(double phase) {
    return 2.0 * (phase - std::floor(phase + 0.5));
}

}  // namespace

std::vector<int16_t> synthesize(int ms) {
    // A negative ms means the whole show; longer requests are cut to the show's length. At 188000
    // ms that is 8290800 frames, twice as many samples.
    const int total_ms = ms < 0 ? show_length_ms() : std::min(ms, show_length_ms());
    const std::size_t frames = std::size_t(int64_t(total_ms) * kSampleRate / 1000);
    std::vector<int16_t> out(frames * 2);
    const auto& sections = show_sections();
    const double beat_s = kBeatMs / 1000.0;
    Random noise{0xB417u};
    // Filter and oscillator states carry across section changes, so continuing parts pick up where
    // they left off.
    LowPass pad_l, pad_r, bass_f, hat_hp, snare_f;
    double hat_prev = 0.0;
    double pad_phase[3][2] = {}, bass_phase = 0.0, kick_phase = 0.0, arp_phase = 0.0;
    int last_kick = -1;
    std::size_t section = 0;
    int section_end = sections.empty() ? 0 : sections[0].bars * kBarMs;
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = double(i) / kSampleRate;
        const int t_ms = int(t * 1000.0);
        // Advances on whole milliseconds; the loop stops at the last section, which then covers
        // any time beyond its end.
        while (section + 1 < sections.size() && t_ms >= section_end) {
            ++section;
            section_end += sections[section].bars * kBarMs;
        }
        const Voices v = voices_for(sections[section].music);
        const double beat_pos = t / beat_s;
        const int beat = int(beat_pos);
        const double in_beat = (beat_pos - beat) * beat_s;  // seconds since the beat
        const int bar = beat / kBeatsPerBar;
        // Bars count from the show start, so chords cycle A minor, F, C, G regardless of sections;
        // every section starts on a bar divisible by four, hence on A minor.
        const int chord = bar % 4;
        double left = 0.0, right = 0.0;

        if (v.pad) {
            // three detuned saws per side, softened; a slow swell each bar
            const double swell = 0.75 + 0.25 * std::sin(kTau * t / (2.0 * kBarMs / 1000.0));
            double sl = 0.0, sr = 0.0;
            for (int n = 0; n < 3; ++n) {
                const double hz = midi_hz(kChord[chord][n]);
                // Left and right are detuned 0.3 % either way: 220 Hz becomes 219.34 and 220.66
                // Hz, beating at about 1.3 Hz.
                pad_phase[n][0] += hz * 0.997 / kSampleRate;
                pad_phase[n][1] += hz * 1.003 / kSampleRate;
                pad_phase[n][0] -= std::floor(pad_phase[n][0]);
                pad_phase[n][1] -= std::floor(pad_phase[n][1]);
                sl += saw(pad_phase[n][0]);
                sr += saw(pad_phase[n][1]);
            }
            left += pad_l.step(sl, 0.06) * v.pad_gain * swell;
            right += pad_r.step(sr, 0.06) * v.pad_gain * swell;
        }
        if (v.bass) {
            // eighth notes on the root, octave jump on the off-beat
            const double eighth = std::fmod(beat_pos * 2.0, 1.0) * beat_s / 2.0;
            // Odd eighths add an octave: beat_pos 2.5 gives eighth 5, so A2 at 110 Hz becomes A3
            // at 220 Hz.
            const int note = kRoots[chord] + ((int(beat_pos * 2.0) % 2) ? 12 : 0);
            bass_phase += midi_hz(note) / kSampleRate;
            bass_phase -= std::floor(bass_phase);
            const double env = std::exp(-eighth * 9.0);
            const double b = bass_f.step(saw(bass_phase), 0.12) * env * 0.45;
            left += b;
            right += b;
        }
        if (v.kick) {
            if (beat != last_kick) kick_phase = 0.0;  // each beat starts a fresh kick
            last_kick = beat;
            const double hz = 45.0 + 90.0 * std::exp(-in_beat * 30.0);
            kick_phase += hz / kSampleRate;
            const double k = std::sin(kTau * kick_phase) * std::exp(-in_beat * 7.0) * 0.8;
            left += k;
            right += k;
        }
        // Drawn on every frame, even when no noisy voice plays, so the noise a frame receives
        // depends only on its index and the seed.
        const double white = next_unit(noise) * 2.0 - 1.0;
        if (v.snare && (beat % 2 == 1)) {
            const double env = std::exp(-in_beat * 18.0);
            const double s =
                (snare_f.step(white, 0.5) * 0.8 + 0.3 * std::sin(kTau * 185.0 * in_beat)) * env *
                0.5;
            left += s;
            right += s;
        }
        if (v.hats) {
            const double since = std::fmod(in_beat, beat_s / 2.0);
            // Hats retrigger every half beat; subtracting the low-passed noise from the noise
            // leaves its high frequencies.
            const double hp = white - hat_hp.step(white, 0.3);
            hat_prev = hp;
            const double h = hat_prev * std::exp(-since * 60.0) * 0.18;
            left += h * 0.7;
            right += h;
        }
        if (v.arp) {
            // sixteenth-note arpeggio over the chord, panned a little left
            const int step = int(beat_pos * 4.0);
            const double since = std::fmod(beat_pos * 4.0, 1.0) * beat_s / 4.0;
            // Sixteenth steps cycle through the three tones, so with four steps per beat the
            // pattern shifts by one tone each beat.
            const int note = kChord[chord][step % 3] + 12;
            arp_phase += midi_hz(note) / kSampleRate;
            arp_phase -= std::floor(arp_phase);
            const double tri = 1.0 - 4.0 * std::fabs(arp_phase - 0.5);
            const double a = tri * std::exp(-since * 14.0) * 0.12;
            left += a;
            right += a * 0.6;
        }
        // a short fade at the very end
        const double tail = std::clamp((double(show_length_ms()) / 1000.0 - t) / 2.0, 0.0, 1.0);
        // tanh limits the sum to -1..1, so scaling by 30000 stays inside int16_t's range.
        out[2 * i] = int16_t(std::lround(std::tanh(left * tail) * 30000.0));
        out[2 * i + 1] = int16_t(std::lround(std::tanh(right * tail) * 30000.0));
    }
    return out;
}

std::vector<float> loudness_per_50ms(const std::vector<int16_t>& stereo) {
    // 2205 frames per window; the last window may be shorter and is averaged over its own frames.
    const std::size_t window = kSampleRate / 20;  // frames per 50 ms
    const std::size_t frames = stereo.size() / 2;
    std::vector<float> out;
    float peak = 0.0f;
    for (std::size_t start = 0; start < frames; start += window) {
        const std::size_t end = std::min(frames, start + window);
        double sum = 0.0;
        for (std::size_t i = start; i < end; ++i) {
            // Mixes to mono; two full-scale channels give about 1.
            const double m = (double(stereo[2 * i]) + double(stereo[2 * i + 1])) / 65536.0;
            sum += m * m;
        }
        const float rms = float(std::sqrt(sum / double(end - start)));
        out.push_back(rms);
        peak = std::max(peak, rms);
    }
    // All-silent input stays all zeros, and empty input gives an empty vector.
    if (peak > 0.0f)
        for (float& v : out) v /= peak;
    return out;
}

std::vector<uint8_t> encode_mp3(const std::vector<int16_t>& stereo) {
    lame_global_flags* lame = lame_init();
    if (lame == nullptr) return {};
    lame_set_in_samplerate(lame, kSampleRate);
    lame_set_out_samplerate(lame, kSampleRate);
    lame_set_num_channels(lame, 2);
    lame_set_brate(lame, 160);
    lame_set_quality(lame, 5);
    // Without an automatic ID3 tag the stream starts with the info-tag frame that is overwritten
    // at the end.
    lame_set_write_id3tag_automatic(lame, 0);
    if (lame_init_params(lame) < 0) {
        lame_close(lame);
        return {};
    }
    std::vector<uint8_t> mp3;
    const int chunk = 8192;  // frames per call
    // LAME's documented worst case for one chunk's output: 1.25 times the samples plus 7200 bytes.
    std::vector<unsigned char> buffer(std::size_t(1.25 * chunk + 7200));
    const std::size_t frames = stereo.size() / 2;
    for (std::size_t start = 0; start < frames; start += chunk) {
        const int n = int(std::min<std::size_t>(chunk, frames - start));
        std::vector<short> pcm(stereo.begin() + std::ptrdiff_t(2 * start),
                               stereo.begin() + std::ptrdiff_t(2 * (start + std::size_t(n))));
        const int got =
            lame_encode_buffer_interleaved(lame, pcm.data(), n, buffer.data(), int(buffer.size()));
        if (got < 0) {
            lame_close(lame);
            return {};
        }
        mp3.insert(mp3.end(), buffer.begin(), buffer.begin() + got);
    }
    const int got = lame_encode_flush(lame, buffer.data(), int(buffer.size()));
    if (got > 0) mp3.insert(mp3.end(), buffer.begin(), buffer.begin() + got);
    // The stream starts with a placeholder frame for the encoder's info tag;
    // filling it in tells gapless decoders the encoder delay and the exact
    // length, so the music stays on the score's beat grid.
    const std::size_t tag = lame_get_lametag_frame(lame, buffer.data(), buffer.size());
    // Written over the stream's first bytes only if the frame fits inside what was encoded.
    if (tag > 0 && tag <= mp3.size())
        std::copy(buffer.begin(), buffer.begin() + std::ptrdiff_t(tag), mp3.begin());
    lame_close(lame);
    return mp3;
}

}  // namespace showkit
