// The render's two pipes into one child: frames on its standard input from
// the frame writer, sound on descriptor 3 from the sound feed. A child that
// reads one pipe to its end before it touches the other (ffmpeg reads in
// whatever order its muxer needs) gets everything from both in either order,
// and the sound is the soundtrack from the given position, sample for sample.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "media/ffmpeg_pipe.h"
#include "media/frame_writer.h"
#include "media/sound_feed.h"
#include "support/scratch_dir.h"

namespace quild::media {
namespace {

constexpr uint32_t kRate = 44100;

std::vector<uint8_t> read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

// A 44,100 Hz stereo 16-bit WAV whose sample frame n holds (n, -n) modulo
// 2^15: every frame is distinct, so a shift shows.
std::vector<int16_t> write_wav(const std::string& path, uint32_t frames) {
    std::vector<int16_t> samples;
    for (uint32_t n = 0; n < frames; ++n) {
        samples.push_back(int16_t(n % 32768));
        samples.push_back(int16_t(-int32_t(n % 32768)));
    }
    const uint32_t data = frames * 4;
    std::vector<uint8_t> bytes = {'R', 'I', 'F', 'F'};
    put32(bytes, 36 + data);
    for (char c : std::string("WAVEfmt ")) bytes.push_back(uint8_t(c));
    put32(bytes, 16);
    put32(bytes, 1 | (2u << 16));  // PCM, two channels
    put32(bytes, kRate);
    put32(bytes, kRate * 4);
    put32(bytes, 4 | (16u << 16));  // 4 bytes a frame, 16 bits a sample
    for (char c : std::string("data")) bytes.push_back(uint8_t(c));
    put32(bytes, data);
    const auto* raw = reinterpret_cast<const uint8_t*>(samples.data());
    bytes.insert(bytes.end(), raw, raw + data);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return samples;
}

TEST(SoundPipe, BothPipesArriveWhicheverTheChildReadsFirst) {
    IgnoreSigpipe no_sigpipe;
    const test::ScratchDir scratch("quild_sound_pipe");
    const std::string wav = scratch.path + "/music.wav";
    const std::vector<int16_t> music = write_wav(wav, 4 * kRate);  // 4 s
    const std::string frames_file = scratch.path + "/frames";
    const std::string sound_file = scratch.path + "/sound";
    constexpr size_t kFrameBytes = 64 * 1024;
    constexpr int kFrames = 150;                // 9.6 MB, far more than a pipe holds
    constexpr uint32_t kPosition = 176400 + 8;  // 1 s and two sample frames, in bytes
    constexpr uint64_t kSoundFrames = 2 * kRate;

    const std::string read_frames = "cat > '" + frames_file + "'";
    const std::string read_sound = "cat <&3 > '" + sound_file + "'";
    for (const std::string& order :
         {read_sound + "; " + read_frames, read_frames + "; " + read_sound}) {
        SCOPED_TRACE(order);
        FfmpegPipe pipe;
        ASSERT_TRUE(pipe.start("sh", {"sh", "-c", order}, true)) << pipe.error();
        SoundFeed feed;
        feed.start(wav, kPosition, kSoundFrames, pipe.take_sound_input());
        EXPECT_EQ(pipe.take_sound_input(), -1);
        FrameWriter writer;
        writer.start(pipe, kFrameBytes, 4);
        for (int frame = 0; frame < kFrames; ++frame) {
            uint8_t* slot = writer.acquire();
            ASSERT_NE(slot, nullptr);
            std::memset(slot, frame, kFrameBytes);
            writer.submit();
        }
        EXPECT_TRUE(writer.finish());
        EXPECT_EQ(pipe.finish(), 0);
        EXPECT_EQ(feed.finish(), "");
        EXPECT_EQ(feed.frames_written(), kSoundFrames);

        const std::vector<uint8_t> frames = read_bytes(frames_file);
        ASSERT_EQ(frames.size(), kFrameBytes * kFrames);
        for (int frame = 0; frame < kFrames; ++frame)
            ASSERT_EQ(frames[size_t(frame) * kFrameBytes + 100], uint8_t(frame)) << frame;
        const std::vector<uint8_t> sound = read_bytes(sound_file);
        ASSERT_EQ(sound.size(), kSoundFrames * 4);
        EXPECT_EQ(std::memcmp(sound.data(), music.data() + 2 * (kPosition / 4), sound.size()), 0);
    }
}

// The sound ends with the soundtrack (ffmpeg pads the rest), and a file that
// cannot be decoded gives no sound and the decoder's reason.
TEST(SoundPipe, SoundEndsWithTheSoundtrackOrIsNotThere) {
    IgnoreSigpipe no_sigpipe;
    const test::ScratchDir scratch("quild_sound_pipe");
    const std::string wav = scratch.path + "/music.wav";
    write_wav(wav, kRate);  // 1 s
    const std::string junk = scratch.path + "/junk.ogg";
    std::ofstream(junk) << std::string(4000, 'x');
    const struct {
        std::string file;
        uint32_t position;
        uint64_t written;
        bool reason;
    } cases[] = {
        {wav, 4 * (kRate / 2), kRate / 2, false},  // from 0.5 s: half a second left
        {wav, 4 * 2 * kRate, 0, false},            // past the end
        {junk, 0, 0, true},
        {scratch.path + "/absent.wav", 0, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file + " from byte " + std::to_string(c.position));
        const std::string out = scratch.path + "/sound";
        FfmpegPipe pipe;
        ASSERT_TRUE(pipe.start("sh", {"sh", "-c", "cat <&3 > '" + out + "'"}, true));
        SoundFeed feed;
        feed.start(c.file, c.position, 10 * kRate, pipe.take_sound_input());
        EXPECT_EQ(pipe.finish(), 0);
        EXPECT_EQ(feed.finish().empty(), !c.reason);
        EXPECT_EQ(feed.frames_written(), c.written);
        EXPECT_EQ(read_bytes(out).size(), c.written * 4);
    }
}

}  // namespace
}  // namespace quild::media
