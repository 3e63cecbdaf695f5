// The run tells its timecode outs the time of every timeline frame, and that
// the show jumped at its start, at a seek to --start and at each loop. Checked
// with MIDI timecode on a fake MIDI output read back by our own tracker.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "shell/show_fixture.h"
#include "show/features/timecode_out_run.h"
#include "sync/mtc_bytes.h"
#include "sync/mtc_port_out.h"
#include "sync/mtc_tracker.h"

namespace quild {
namespace {

using platform::HeadlessOptions;
using testing::ShowRun;

// An output that keeps what was sent and the virtual time it was sent at.
struct RecordingMidi final : platform::Midi {
    struct Sent {
        uint32_t at_ms;
        std::vector<uint8_t> bytes;
    };
    platform::Clock* clock = nullptr;
    std::vector<Sent> sent;

    uint32_t input_count() override { return 0; }
    bool open_input(uint32_t, platform::MidiCallback, void*) override { return false; }
    void start_input(uint32_t) override {}
    void stop_input(uint32_t) override {}
    void reset_input(uint32_t) override {}
    void close_input(uint32_t) override {}
    void send_output(const uint8_t* bytes, uint32_t length) override {
        sent.push_back({clock->time_ms(), {bytes, bytes + length}});
    }
};

TEST(TimecodeOut, FullFrameAtEachJumpAndQuarterFramesThatReadBackAsTheShowTime) {
    struct Case {
        const char* name;
        const char* score;
        int32_t start_time;
        bool loop;
        uint64_t max_frames;
        std::vector<double> full_frames_ms;  // the times the Full Frames name
    };
    const Case cases[] = {
        {"from the start entry",
         "00:00:10.000,start\n00:00:12.000,end\nEOF\n",
         -1,
         false,
         0,
         {10000.0}},
        {"from --start", "00:00:10.000,start\n00:00:12.000,end\nEOF\n", 10520, false, 0, {10520.0}},
        {"looping",
         "00:00:10.000,start\n00:00:10.600,end\nEOF\n",
         -1,
         true,
         150,
         {10000.0, 10000.0, 10000.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeadlessOptions headless;  // 100 frames per second
        ShowRun show(c.score, headless);
        show.options.start_time = c.start_time;
        show.options.loop = c.loop;
        show.options.max_frames = c.max_frames;
        RecordingMidi midi;
        midi.clock = &show.platform.clock();
        sync::MtcPortOut out(midi, sync::TimecodeRate::Fps25);
        TimecodeOutRun tell(&out);
        FeatureRun* const features[] = {&tell};
        show.options.features = features;
        ASSERT_EQ(show.run(), 0);

        struct Reader {
            sync::MtcTracker tracker;
            std::vector<double> full_frames;
        } reader;
        for (const RecordingMidi::Sent& s : midi.sent) {
            sync::find_mtc(s.bytes.data(), s.bytes.size(), int64_t(s.at_ms) * 1000, &reader,
                           [](void* user, const sync::MtcMessage& m) {
                               auto* r = static_cast<Reader*>(user);
                               r->tracker.message(m);
                               if (m.kind == sync::MtcKind::FullFrame)
                                   r->full_frames.push_back(sync::timecode_ms(m.tc, m.rate));
                           });
        }
        EXPECT_EQ(reader.full_frames, c.full_frames_ms);
        const sync::SourceReading r = reader.tracker.read(int64_t(midi.sent.back().at_ms) * 1000);
        EXPECT_EQ(r.state, sync::SyncState::Locked);
        EXPECT_NEAR(r.time_ms, double(show.engine->clock.show_time), 40.0);
    }
}

}  // namespace
}  // namespace quild
