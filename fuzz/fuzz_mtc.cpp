// MIDI timecode followed as the MIDI input delivers it: each message in its
// own delivery, stamped with its arrival, through the byte scanner into the
// tracker, read after every delivery and every 10 ms between.
//
// The input is a plan: the rate, the speed (0.9 to 1.1), the first label,
// how much else shares the wire (notes, controllers, clock bytes, even
// inside a quarter frame), then up to ten pieces: a jump, a lost quarter
// frame, a pause (the source stands), a dropout (it runs on unheard), a
// change of rate at the next second, a stretch played backwards, or a Full
// Frame locate; each followed by a run of whole blocks of eight quarter
// frames. The truth at every moment is known, and the tracker keeps its
// promise: whenever it reads LOCKED it is within one frame of the truth, once
// it has had time to hear that the source moved (a block, and the quiet time
// should the block's last piece not come). A run of three blocks after any
// loss is followed LOCKED before it ends.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "sync/mtc_bytes.h"
#include "sync/mtc_tracker.h"
#include "timecode_params.h"

namespace {

namespace sync = quild::sync;
using sync::SourceReading;
using sync::SyncState;
using sync::Timecode;
using sync::TimecodeRate;

uint8_t rate_bits(TimecodeRate rate) {
    return rate == TimecodeRate::Fps24         ? 0
           : rate == TimecodeRate::Fps25       ? 1
           : rate == TimecodeRate::Fps2997Drop ? 2
                                               : 3;
}

// A frame number kept clear of midnight. Plans start between 01:00 and
// 22:59 and move by a quarter of an hour at most, so this never holds a
// label back (a source sending one block again and again would stand).
int64_t kept(int64_t number, TimecodeRate rate) {
    const int64_t last = sync::frame_number({23, 59, 0, 0}, rate);
    return std::clamp<int64_t>(number, 0, last);
}

uint8_t nibble(const Timecode& tc, TimecodeRate rate, int32_t piece) {
    switch (piece) {
        case 0:
            return tc.frames & 15;
        case 1:
            return uint8_t(tc.frames >> 4);
        case 2:
            return tc.seconds & 15;
        case 3:
            return uint8_t(tc.seconds >> 4);
        case 4:
            return tc.minutes & 15;
        case 5:
            return uint8_t(tc.minutes >> 4);
        case 6:
            return tc.hours & 15;
        default:
            return uint8_t(tc.hours >> 4 | rate_bits(rate) << 1);
    }
}

struct Delivery {
    int64_t at_us;
    std::vector<uint8_t> bytes;
};

// The source's true time from `at_us` on: `ms` then, moving at `per_us`
// milliseconds per microsecond (0: standing, negative: backwards).
struct Truth {
    int64_t at_us;
    double ms;
    double per_us;
};

struct Stream {
    std::vector<Delivery> deliveries;
    std::vector<Truth> truth;
    std::vector<int64_t> moves;  // where the truth jumps or changes pace
    struct Run {
        int64_t from_us, to_us;
    };
    std::vector<Run> clean_runs;  // three whole blocks or more after any loss
    double settle_us = 0;

    double truth_at(int64_t at_us) const {
        const Truth* t = &truth.front();
        for (const Truth& x : truth)
            if (x.at_us <= at_us) t = &x;
        return t->ms + double(at_us - t->at_us) * t->per_us;
    }
};

struct Source {
    quild::fuzz::Params& in;
    Stream& stream;
    TimecodeRate rate;
    double speed;
    int32_t junk;         // in 256ths: the chance of other bytes beside a message
    int64_t block;        // the frame number of the next block's label
    int64_t t_us;         // when the next quarter frame goes out
    uint32_t noise = 1;   // draws for the other traffic, apart from the plan's bytes
    int64_t expect = -1;  // the block the source's time runs into next
    TimecodeRate expect_rate = TimecodeRate::Fps25;

    // Playing, the source's time moves `speed` ms per local ms.
    double pace() const { return speed / 1000.0; }

    uint8_t draw() {
        noise = noise * 1103515245u + 12345u;
        return uint8_t(noise >> 16);
    }

    double quarter_us() const { return sync::frame_ms(rate) * 250.0 / speed; }

    void send(std::vector<uint8_t> bytes, int64_t at_us) {
        if (draw() < junk) {
            // Other traffic: a real-time byte inside the message, or a
            // channel message before it.
            const uint8_t kind = draw();
            if (kind % 2 == 0)
                bytes.insert(bytes.begin() + 1, uint8_t(0xF8 + kind / 2 % 8));
            else
                bytes.insert(bytes.begin(), {uint8_t(0x80 | (kind & 0x7F) % 0x70),
                                             uint8_t(draw() & 0x7F), uint8_t(draw() & 0x7F)});
        }
        stream.deliveries.push_back({at_us, std::move(bytes)});
    }

    double block_ms() const { return sync::timecode_ms(sync::timecode_of(block, rate), rate); }

    void mark(double ms, double per_us, bool moved) {
        if (moved) stream.moves.push_back(t_us);
        stream.truth.push_back({t_us, ms, per_us});
    }

    // `blocks` whole blocks forwards from `block`, one quarter frame maybe
    // lost. The truth is read off the labels sent: a block that is not the
    // one the source's time runs into is where it moved.
    void run(int32_t blocks, bool lose_one) {
        const int32_t lost = lose_one ? int32_t(in.below(8 * blocks)) : -1;
        const int64_t from = t_us;
        for (int32_t b = 0; b < blocks; ++b) {
            const Timecode tc = sync::timecode_of(block, rate);
            if (block != expect || rate != expect_rate || stream.truth.back().per_us != pace())
                mark(sync::timecode_ms(tc, rate), pace(), true);
            for (int32_t piece = 0; piece < 8; ++piece) {
                if (b * 8 + piece != lost)
                    send({0xF1, uint8_t(piece << 4 | nibble(tc, rate, piece))}, t_us);
                t_us += int64_t(quarter_us());
            }
            expect = block + 2;
            expect_rate = rate;
            block = kept(block + 2, rate);
        }
        // The tracker locks on a whole block in sequence, at its piece 7.
        const int32_t after = lost < 0 ? 0 : lost / 8 + 1;
        if (blocks - after >= 3)
            stream.clean_runs.push_back({from + int64_t(after * 8 * quarter_us()), t_us});
    }

    // `blocks` blocks backwards, from the block before `block`.
    void backwards(int32_t blocks) {
        for (int32_t b = 0; b < blocks; ++b) {
            block = kept(block - 2, rate);
            const Timecode tc = sync::timecode_of(block, rate);
            for (int32_t piece = 7; piece >= 0; --piece) {
                send({0xF1, uint8_t(piece << 4 | nibble(tc, rate, piece))}, t_us);
                t_us += int64_t(quarter_us());
            }
        }
    }
};

Stream plan_of(quild::fuzz::Params& in) {
    Stream stream;
    const TimecodeRate first_rate = quild::fuzz::timecode_rate(in.byte());
    const double speed = in.range(0.9, 1.1);
    const int32_t junk = in.byte() / 2;
    Timecode first{uint8_t(1 + in.below(22)), uint8_t(in.below(60)), uint8_t(in.below(60)), 0};
    first.frames = uint8_t(in.below(sync::labels_per_second(first_rate)));
    if (!sync::valid_label(first, first_rate)) first.frames = 2;
    Source src{in,    stream, first_rate,
               speed, junk,   kept(sync::frame_number(first, first_rate), first_rate),
               100000};
    src.noise = in.byte() + 1u;
    stream.truth.push_back({0, src.block_ms(), 0.0});
    src.run(1 + in.below(12), false);
    for (int32_t piece = 0; piece < 10 && in.more(); ++piece) {
        bool lose_one = false;
        switch (in.below(7)) {
            case 0:  // a jump
                src.block =
                    kept(src.block + int64_t(int8_t(in.byte())) * 2 * (1 + in.below(8)), src.rate);
                break;
            case 1:  // a quarter frame lost in the next run
                lose_one = true;
                break;
            case 2:  // a pause: the source stands, then plays on
                src.mark(src.block_ms(), 0.0, true);
                src.t_us += int64_t(in.range(50, 1500) * 1000);
                break;
            case 3: {  // a dropout: the source runs on unheard
                const int32_t blocks = 1 + in.below(20);
                src.t_us += int64_t(blocks * 8 * src.quarter_us());
                src.expect += 2 * blocks;
                src.block = kept(src.block + 2 * blocks, src.rate);
                break;
            }
            case 4: {  // another rate from the next second on
                const Timecode at = sync::timecode_of(src.block, src.rate);
                src.rate = quild::fuzz::timecode_rate(in.byte());
                int64_t n = sync::frame_number({at.hours, at.minutes, at.seconds, 0}, src.rate) +
                            sync::labels_per_second(src.rate);
                if (!sync::valid_label(sync::timecode_of(n, src.rate), src.rate)) n += 2;
                src.block = kept(n, src.rate);
                break;
            }
            case 5:  // backwards
                src.mark(src.block_ms(), -src.pace(), true);
                src.backwards(1 + in.below(8));
                src.mark(src.block_ms(), 0.0, true);
                break;
            default: {  // a Full Frame locate, a wait, then play from there
                const TimecodeRate rate = quild::fuzz::timecode_rate(in.byte());
                Timecode to{uint8_t(1 + in.below(22)), uint8_t(in.below(60)), uint8_t(in.below(60)),
                            0};
                to.frames = uint8_t(in.below(sync::labels_per_second(rate)));
                src.rate = rate;
                src.block = kept(sync::frame_number(to, rate), rate);
                const Timecode tc = sync::timecode_of(src.block, rate);
                src.mark(src.block_ms(), 0.0, true);
                src.send({0xF0, 0x7F, 0x7F, 0x01, 0x01, uint8_t(rate_bits(rate) << 5 | tc.hours),
                          tc.minutes, tc.seconds, tc.frames, 0xF7},
                         src.t_us);
                src.t_us += int64_t(in.range(0, 800) * 1000);
                break;
            }
        }
        src.run(1 + in.below(12), lose_one);
    }
    // A block's label is known at its piece 7, two frames after it began; if
    // that piece is lost (or never comes) the tracker runs on from the
    // pieces it had until it goes quiet, 2.5 frames after the last one.
    stream.settle_us = 4.5 * sync::frame_ms(TimecodeRate::Fps24) * 1000.0 / speed + 10000;
    return stream;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    quild::fuzz::Params in{data, size};
    const Stream stream = plan_of(in);
    static const bool trace = std::getenv("QUILD_FUZZ_TRACE") != nullptr;
    sync::MtcTracker tracker;
    size_t next_run = 0;
    bool locked_in_run = false;
    const auto judge = [&](int64_t now) {
        const SourceReading r = tracker.read(now);
        const double truth = stream.truth_at(now);
        if (trace)
            std::fprintf(stderr, "%9.2f ms %-9s %12.2f truth %12.2f speed %.3f%s\n", now / 1000.0,
                         sync::state_name(r.state), r.time_ms, truth, r.speed,
                         r.jumped ? " jumped" : "");
        while (next_run < stream.clean_runs.size() && now >= stream.clean_runs[next_run].to_us) {
            if (!locked_in_run)
                quild::fuzz::broken("fuzz_mtc", "a clean run never LOCKED", now / 1000.0, r.time_ms,
                                    truth);
            ++next_run;
            locked_in_run = false;
        }
        if (next_run < stream.clean_runs.size() && now >= stream.clean_runs[next_run].from_us &&
            r.state == SyncState::Locked)
            locked_in_run = true;
        if (r.state != SyncState::Locked) return;
        for (int64_t moved : stream.moves)
            if (now >= moved && double(now - moved) < stream.settle_us) return;
        if (std::fabs(r.time_ms - truth) > sync::frame_ms(tracker.rate()))
            quild::fuzz::broken("fuzz_mtc", "LOCKED more than a frame off", now / 1000.0, r.time_ms,
                                truth);
    };
    int64_t now = 0;
    for (const Delivery& d : stream.deliveries) {
        for (; now + 10000 < d.at_us; now += 10000) judge(now);
        sync::find_mtc(d.bytes.data(), d.bytes.size(), d.at_us, &tracker,
                       [](void* user, const sync::MtcMessage& m) {
                           static_cast<sync::MtcTracker*>(user)->message(m);
                       });
        now = d.at_us;
        judge(now);
    }
    return 0;
}
