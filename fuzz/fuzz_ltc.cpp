// LTC audio followed as a live input would be: decoded in blocks of a
// fuzzed size, handed to the tracker and read every 10 ms or so.
//
// The input is a plan: the rate, the level (-30 dB to 1.5 dB over full
// scale: hot recordings are clipped before decoding), white noise (up to 15 %
// of the level), the speed (0.9 to 1.1, see plan_of), the first label and the size of the
// blocks, then up to eight pieces: a jump, a dropout of a few frames, a pause,
// a change of rate at the next second, a stretch played backwards, or a
// locate to frame 0 of a second; each followed by a run of frames. The truth
// of every sample is known, and the tracker keeps its promise: whenever it
// reads LOCKED it is within one frame of the truth, once it has had three
// frames to hear that the source moved. A forward run of 2.5 s heard at
// -20 dB or more is followed LOCKED before it ends.
//
// An input that is a WAV file (the recordings of faults once found) is read
// through the file source instead, on a virtual clock, and judged against the
// frames decoded from the whole file beforehand, where those make one clean
// stream at one rate.
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz_support.h"
#include "ltc/ltc_signal.h"
#include "sync/ltc/ltc_decoder.h"
#include "sync/ltc/ltc_file_source.h"
#include "sync/ltc_tracker.h"
#include "timecode_params.h"

namespace {

namespace sync = quild::sync;
using sync::LtcFrame;
using sync::SourceReading;
using sync::SyncState;
using sync::Timecode;
using sync::TimecodeRate;

constexpr double kSampleRate = quild::test::LtcSignal::kSampleRate;
constexpr double kMaxSeconds = 4.0;  // a plan stops adding pieces past this

// The label of frame `number`, kept clear of midnight by the longest plan.
Timecode label(int64_t number, TimecodeRate rate) {
    const int64_t last = sync::frame_number({23, 50, 0, 0}, rate);
    return sync::timecode_of(std::clamp<int64_t>(number, 0, last), rate);
}

// Frame 0 of the `ahead`th second after label `number`'s, never a label
// drop-frame skips.
int64_t second_start(int64_t number, TimecodeRate from, TimecodeRate to, int32_t ahead) {
    const Timecode at = label(number, from);
    Timecode next{at.hours, at.minutes, at.seconds, 0};
    int64_t n = sync::frame_number(next, to) + int64_t(ahead) * sync::labels_per_second(to);
    if (!sync::valid_label(sync::timecode_of(n, to), to)) n += 2;
    return n;
}

// A source that, twice in a row, plays a whole second up to label 23 or 24
// and goes on from frame 0 of the next second is, to anyone listening, a
// source at 24 or 25 fps: the labels wrap there and nothing in the sound
// says otherwise. Where the frames' length also fits that rate at a speed
// the tracker follows (30 fps at 0.9 is 25 fps at 1.08), the tracker reads
// it at that rate, and rightly. A move from `from` (the label just played)
// to `to` in frames of one length that would look like such a wrap goes a
// second further instead.
int64_t clear_of_wraps(int64_t from, int64_t to, TimecodeRate rate, double speed) {
    constexpr double kWrapSpeeds = 0.11;  // how far off nominal wraps decide a rate
    const Timecode a = label(from, rate);
    const Timecode b = label(to, rate);
    const int32_t labels = sync::labels_per_second(rate);
    const Timecode next = label(from + labels - a.frames, rate);
    if (b.frames != 0 || next.seconds != b.seconds || next.minutes != b.minutes ||
        next.hours != b.hours)
        return to;
    const double heard_fps = sync::frames_per_second(rate) * speed;
    for (int32_t count : {24, 25}) {
        if (count < labels && a.frames == count - 1 &&
            std::fabs(heard_fps - count) / count <= kWrapSpeeds)
            return to + labels;
    }
    return to;
}

quild::test::LtcSignalPlan plan_of(quild::fuzz::Params& in) {
    quild::test::LtcSignalPlan plan;
    plan.rate = quild::fuzz::timecode_rate(in.byte());
    const double level_db = in.range(-30.0, 1.5);
    plan.gain = std::pow(10.0, (level_db + 3.0) / 20.0);
    plan.noise = in.range(0.0, 0.15) * std::pow(10.0, level_db / 20.0);
    plan.speed = in.range(0.9, 1.1);
    TimecodeRate rate = plan.rate;
    Timecode first{uint8_t(in.below(24)), uint8_t(in.below(60)), uint8_t(in.below(60)), 0};
    first.frames = uint8_t(in.below(sync::labels_per_second(rate)));
    int64_t next = sync::frame_number(label(sync::frame_number(first, rate), rate), rate);
    double seconds = 0;
    const auto add = [&](const quild::test::LtcPiece& p) {
        plan.pieces.push_back(p);
        seconds += p.seconds / plan.speed;
    };
    const auto run = [&](int32_t frames) {
        quild::test::LtcPiece p;
        p.own_rate = true;
        p.rate = rate;
        p.start = label(next, rate);
        p.seconds = frames / sync::frames_per_second(rate);
        add(p);
        next = sync::frame_number(p.start, rate) + frames;
    };
    run(1 + in.below(60));
    for (int32_t piece = 0; piece < 8 && in.more() && seconds < kMaxSeconds; ++piece) {
        const double fps = sync::frames_per_second(rate);
        const int32_t kind = in.below(6);
        switch (kind) {
            case 0:  // a jump by up to a thousand frames either way
                next =
                    clear_of_wraps(next - 1, next + int64_t(int8_t(in.byte())) * (1 + in.below(8)),
                                   rate, plan.speed);
                break;
            case 1:    // a dropout: the source runs on unheard
            case 2: {  // a pause: the source stands
                const int32_t frames = kind == 1 ? 1 + in.below(6) : 2 + in.below(40);
                quild::test::LtcPiece gap;
                gap.silence = true;
                gap.seconds = frames / fps;
                add(gap);
                if (kind == 1) next += frames;
                break;
            }
            case 3: {  // another rate from the next second on
                const TimecodeRate to = quild::fuzz::timecode_rate(in.byte());
                const int64_t start = second_start(next, rate, to, 0) + sync::labels_per_second(to);
                next = to == rate ? clear_of_wraps(next - 1, start, rate, plan.speed) : start;
                rate = to;
                break;
            }
            case 4: {  // backwards from the last label played
                quild::test::LtcPiece back;
                back.own_rate = true;
                back.rate = rate;
                back.backwards = true;
                back.start = label(next - 1, rate);
                const int32_t frames = 1 + in.below(30);
                back.seconds = frames / fps;
                add(back);
                next = sync::frame_number(back.start, rate) - frames + 1;
                break;
            }
            default:  // a locate to frame 0 of a second
                next = clear_of_wraps(next - 1, second_start(next, rate, rate, 1 + in.below(4)),
                                      rate, plan.speed);
                break;
        }
        run(1 + in.below(80));
    }
    // 24 fps more than 2 % fast has the length of 25 fps near speed 1, and
    // 25 fps more than 2 % slow that of 24: the labels alone tell them apart,
    // and until they do (up to a second) the tracker reads them at the wrong
    // rate, up to a frame off. Those speeds are left out.
    for (const auto& p : plan.pieces) {
        if (p.silence) continue;
        if (p.rate == TimecodeRate::Fps24) plan.speed = std::min(plan.speed, 1.02);
        if (p.rate == TimecodeRate::Fps25) plan.speed = std::max(plan.speed, 0.98);
    }
    return plan;
}

// Where the truth of `signal` jumps, with how long the tracker may take to
// hear it: three frames of the slower rate at the signal's speed, and a
// reading's 10 ms.
struct Settle {
    int64_t from;
    int64_t until;
};

std::vector<Settle> settles_of(const quild::test::LtcSignal& signal) {
    std::vector<Settle> settles;
    const auto& spans = signal.spans;
    for (size_t i = 1; i < spans.size(); ++i) {
        const auto& a = spans[i - 1];
        const auto& b = spans[i];
        const double a_end =
            a.start_ms + a.direction * double(a.count) * 1000.0 / kSampleRate * signal.speed;
        if (a.start_ms >= 0 && b.start_ms >= 0 && a.direction == b.direction &&
            std::fabs(a_end - b.start_ms) < 0.5)
            continue;
        const double frame = std::max(sync::frame_ms(a.rate), sync::frame_ms(b.rate));
        const double settle_ms = 3 * frame / signal.speed + 20;
        settles.push_back({b.first, b.first + int64_t(settle_ms * kSampleRate / 1000.0)});
    }
    return settles;
}

void check_plan(const uint8_t* data, size_t size) {
    quild::fuzz::Params in{data, size};
    const quild::test::LtcSignalPlan plan = plan_of(in);
    const size_t block = 16 + size_t(in.byte()) * 16;
    // The noise is added here, with a generator quicker than the test
    // signals' own: an input must stay well inside its time limit on a busy
    // machine.
    quild::test::LtcSignalPlan quiet = plan;
    quiet.noise = 0.0;
    quild::test::LtcSignal signal = quild::test::make_ltc_signal(quiet);
    uint32_t draw = 1;
    const float peak = float(plan.noise);
    for (float& x : signal.samples) {
        draw = draw * 1664525u + 1013904223u;
        x += peak * (float(draw >> 8) * (2.0f / 16777216.0f) - 1.0f);
    }
    const std::vector<Settle> settles = settles_of(signal);
    const auto& spans = signal.spans;

    // QUILD_FUZZ_TRACE=1 prints the plan and every reading, to read a finding.
    static const bool trace = std::getenv("QUILD_FUZZ_TRACE") != nullptr;
    if (trace) {
        std::fprintf(stderr, "speed %.4f gain %.3f noise %.4f block %zu\n", plan.speed, plan.gain,
                     plan.noise, block);
        for (const auto& s : spans)
            std::fprintf(stderr, "piece at %.1f ms: %5.2f fps from %.1f ms, %s\n",
                         double(s.first) / 48.0, sync::frames_per_second(s.rate), s.start_ms,
                         s.direction < 0 ? "backwards" : "");
    }
    sync::LtcTracker tracker;
    sync::LtcDecoder decoder(kSampleRate, 0);
    std::vector<bool> locked_in(spans.size(), false);
    int64_t last_read = 0;
    const int64_t total = int64_t(signal.samples.size());
    for (int64_t at = 0; at < total;) {
        const int64_t n = std::min<int64_t>(int64_t(block), total - at);
        if (trace) {
            decoder.write(
                signal.samples.data() + at, size_t(n), &tracker, [](void* user, const LtcFrame& f) {
                    std::fprintf(stderr, "  frame %02d:%02d:%02d%c%02d  %.1f to %.1f ms\n",
                                 f.tc.hours, f.tc.minutes, f.tc.seconds, f.drop_frame ? ';' : ':',
                                 f.tc.frames, f.start_us / 1000.0, f.end_us / 1000.0);
                    static_cast<sync::LtcTracker*>(user)->frame(f);
                });
        } else {
            decoder.write(signal.samples.data() + at, size_t(n), tracker);
        }
        at += n;
        if (at - last_read < 480 && at < total) continue;
        last_read = at;
        const SourceReading r = tracker.read(decoder.sample_us(at));
        if (trace)
            std::fprintf(stderr, "%8.1f ms %-9s %12.1f truth %12.1f speed %.3f rate %5.2f%s%s\n",
                         double(at) / 48.0, sync::state_name(r.state), r.time_ms,
                         signal.truth_ms(at), r.speed, sync::frames_per_second(tracker.rate()),
                         tracker.rate_known() ? "" : "?", r.jumped ? " jumped" : "");
        const int32_t piece = signal.piece_at(at - 1);
        if (piece < 0 || signal.piece_at(at) != piece) continue;
        if (r.state == SyncState::Locked) locked_in[size_t(piece)] = true;
        bool settling = false;
        for (const Settle& s : settles) settling |= at >= s.from && at < s.until;
        const double truth = signal.truth_ms(at);
        if (r.state != SyncState::Locked || settling || truth < 0) continue;
        if (std::fabs(r.time_ms - truth) > sync::frame_ms(spans[size_t(piece)].rate))
            quild::fuzz::broken("fuzz_ltc", "LOCKED more than a frame off", double(at) / 48.0,
                                r.time_ms, truth);
    }
    if (20.0 * std::log10(plan.gain) - 3.0 < -20.0) return;
    for (size_t i = 0; i < spans.size(); ++i) {
        const auto& s = spans[i];
        if (s.start_ms < 0 || s.direction < 0 || double(s.count) / kSampleRate < 2.5) continue;
        if (!locked_in[i])
            quild::fuzz::broken("fuzz_ltc", "a 2.5 s run never LOCKED", double(s.first) / 48.0, 0,
                                s.start_ms);
    }
}

// The first channel of a WAV file, at most four seconds of it.
bool read_wav(const std::string& path, std::vector<float>& mono, double& sample_rate) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) return false;
    if (info.channels < 1 || info.channels > 64 || info.samplerate < 8000 ||
        info.samplerate > 192000) {
        sf_close(file);
        return false;
    }
    sample_rate = info.samplerate;
    std::vector<float> block(size_t(info.channels) * 1024);
    const int64_t limit = int64_t(info.samplerate) * 4;
    while (int64_t(mono.size()) < limit) {
        const sf_count_t got = sf_readf_float(file, block.data(), 1024);
        if (got <= 0) break;
        for (sf_count_t i = 0; i < got; ++i)
            mono.push_back(block[size_t(i) * size_t(info.channels)]);
    }
    sf_close(file);
    return true;
}

// The rate a whole file's frames were made at, when they make one clean
// stream: the drop-frame bit, or the label they wrap after (seen wrapping
// there, and never past it); every frame right after the one before, and
// every jump followed by a second in line. False when they do not.
bool clean_stream(const std::vector<LtcFrame>& frames, TimecodeRate& rate,
                  std::vector<size_t>& jumps) {
    if (frames.size() < 2) return false;
    int32_t top = 0;
    for (const LtcFrame& f : frames) top = std::max<int32_t>(top, f.tc.frames);
    const bool drop = frames.front().drop_frame;
    rate = drop        ? TimecodeRate::Fps2997Drop
           : top >= 25 ? TimecodeRate::Fps30
           : top == 24 ? TimecodeRate::Fps25
                       : TimecodeRate::Fps24;
    bool wrapped = drop;
    size_t since_jump = frames.size();
    const double frame_us = sync::frame_ms(rate) * 1000.0;
    for (size_t i = 1; i < frames.size(); ++i) {
        const LtcFrame& a = frames[i - 1];
        const LtcFrame& b = frames[i];
        if (b.drop_frame != drop || !sync::valid_label(b.tc, rate)) return false;
        if (std::fabs(double(b.start_us - a.end_us)) > frame_us / 4) return false;
        wrapped |= sync::wraps(a.tc, b.tc) && a.tc.frames == top;
        if (sync::follows(a.tc, b.tc, rate)) {
            ++since_jump;
            continue;
        }
        if (since_jump < 30) return false;
        jumps.push_back(i);
        since_jump = 0;
    }
    return wrapped && since_jump >= 30;
}

void check_wav(const uint8_t* data, size_t size) {
    static const quild::fuzz::ScratchFile file("fuzz_ltc", ".wav");
    quild::fuzz::write_file(file.path, data, size);
    std::vector<float> mono;
    double sample_rate = 0;
    if (!read_wav(file.path, mono, sample_rate)) return;
    std::vector<LtcFrame> frames;
    sync::LtcDecoder reference(sample_rate, 0);
    reference.write(mono.data(), mono.size(), &frames, [](void* user, const LtcFrame& f) {
        static_cast<std::vector<LtcFrame>*>(user)->push_back(f);
    });
    TimecodeRate rate = TimecodeRate::Fps25;
    std::vector<size_t> jumps;
    const bool judged = clean_stream(frames, rate, jumps);
    const double frame_ms = sync::frame_ms(rate);

    sync::LtcFileSource source;
    std::string error;
    if (!source.open(file.path, {}, error)) return;
    constexpr int64_t kStartUs = 1000000;
    const int64_t length_us = int64_t(double(mono.size()) * 1e6 / sample_rate);
    size_t heard = 0;  // reference frames that ended by now
    for (int64_t t = 0; t <= length_us; t += 10000) {
        const SourceReading r = source.read(kStartUs + t);
        if (!judged || r.state != SyncState::Locked) continue;
        while (heard < frames.size() && frames[heard].end_us <= t) ++heard;
        if (heard == 0) continue;
        const LtcFrame& last = frames[heard - 1];
        if (double(t - last.end_us) > frame_ms * 1000.0) continue;
        bool settling = false;
        for (size_t j : jumps)
            settling |= t >= frames[j].start_us &&
                        double(t - frames[j].start_us) < (3 * frame_ms + 20) * 1000.0;
        if (settling) continue;
        const double truth =
            sync::timecode_ms(last.tc, rate) + frame_ms + (t - last.end_us) / 1000.0;
        if (std::fabs(r.time_ms - truth) > frame_ms)
            quild::fuzz::broken("fuzz_ltc", "LOCKED more than a frame off", t / 1000.0, r.time_ms,
                                truth);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size >= 12 && std::memcmp(data, "RIFF", 4) == 0)
        check_wav(data, size);
    else
        check_plan(data, size);
    return 0;
}
