// The soundtrack path: the decoder's exact seek, and what SDL audio really
// plays (SDL's disk audio driver writes every output sample to a file).
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "media/soundtrack_decoder.h"
#include "platform/sdl/sdl_platform.h"
#include "support/scratch_dir.h"
#include "support/sound_fixture.h"

namespace quild::platform {
namespace {

using media::SoundtrackDecoder;

class Soundtrack : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir_ = new std::string(testing::TempDir() + "quild_sound_" + std::to_string(getpid()));
        std::system(("mkdir -p '" + *dir_ + "'").c_str());
        // Three seconds of stereo noise: every sample frame is distinct, so a
        // misplaced position cannot match by accident.
        const std::string command =
            "ffmpeg -nostdin -y -loglevel error -f lavfi -i "
            "'anoisesrc=d=3:r=44100:a=0.4:seed=7' -ac 2 -c:a libmp3lame -b:a 192k '" +
            mp3() + "'";
        made_ = std::system(command.c_str()) == 0;
    }
    static void TearDownTestSuite() {
        std::system(("rm -rf '" + *dir_ + "'").c_str());
        delete dir_;
    }
    void SetUp() override {
        if (!made_) GTEST_SKIP() << "ffmpeg with libmp3lame is needed to make a test mp3";
    }
    static std::string mp3() { return *dir_ + "/noise.mp3"; }

    static std::vector<int16_t> decode(uint64_t from_frame, size_t frames) {
        SoundtrackDecoder decoder;
        EXPECT_TRUE(decoder.open(mp3())) << decoder.error();
        EXPECT_TRUE(decoder.seek(from_frame));
        std::vector<int16_t> samples(frames * 2);
        const size_t got =
            decoder.read(reinterpret_cast<uint8_t*>(samples.data()), samples.size() * 2);
        samples.resize(got / 2);
        return samples;
    }

    static std::string* dir_;
    static bool made_;
};

std::string* Soundtrack::dir_ = nullptr;
bool Soundtrack::made_ = false;

// Largest sample difference between `a` from sample `offset` and all of `b`.
int max_difference(const std::vector<int16_t>& a, size_t offset, const std::vector<int16_t>& b) {
    int worst = 0;
    for (size_t i = 0; i < b.size(); ++i) {
        worst = std::max(worst, std::abs(int(a[offset + i]) - int(b[i])));
    }
    return worst;
}

TEST_F(Soundtrack, SeekLandsOnTheSampleFrameOfAFullDecode) {
    const std::vector<int16_t> whole = decode(0, 3 * 44100);
    ASSERT_GE(whole.size(), size_t{2 * 3 * 44100 - 4000});  // gapless: ~3 s of frames
    for (const uint64_t frame : {uint64_t{1}, uint64_t{1151}, uint64_t{44100}, uint64_t{100003}}) {
        SCOPED_TRACE(frame);
        const std::vector<int16_t> part = decode(frame, 4096);
        ASSERT_EQ(part.size(), 2u * 4096);
        // Decoding restarts a few frames early after a seek; the samples may
        // differ in the last bits, never by a shift.
        EXPECT_LE(max_difference(whole, frame * 2, part), 2);
        EXPECT_GT(max_difference(whole, frame * 2 + 2, part), 1000);
    }
}

TEST_F(Soundtrack, NoOutputOrNoFileIsRefused) {
    SoundtrackDecoder decoder;
    EXPECT_FALSE(decoder.open(*dir_ + "/absent.mp3"));
    const std::string junk = *dir_ + "/junk.mp3";
    std::ofstream(junk) << std::string(5000, 'x');
    EXPECT_FALSE(decoder.open(junk));
    uint8_t buffer[64];
    EXPECT_EQ(decoder.read(buffer, sizeof buffer), 0u);

    auto platform = make_sdl_platform({});
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    EXPECT_FALSE(platform->audio().init(44100));
    platform->audio().free();
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_TRUE(platform->audio().init(44100));
    EXPECT_FALSE(platform->audio().open_stream(*dir_ + "/absent.mp3"));
    platform->audio().start();  // silent, but harmless
    platform->audio().play();
    platform->audio().set_position(176400);
    platform->audio().free();
}

TEST_F(Soundtrack, OutputStartsAtTheRequestedByteOffset) {
    const std::string out = *dir_ + "/output.raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
    const uint32_t start_byte = 2 * 176400 / 5 * 2;  // 0.8 s, as the shell computes it
    const uint64_t start_frame = start_byte / 4;
    {
        auto platform = make_sdl_platform({});
        ASSERT_TRUE(platform->audio().init(44100));
        ASSERT_TRUE(platform->audio().open_stream(mp3()));
        platform->audio().start();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));  // silence first
        platform->audio().play();
        platform->audio().set_position(start_byte);
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        platform->audio().free();
    }
    std::ifstream file(out, std::ios::binary);
    const std::vector<char> raw{std::istreambuf_iterator<char>(file), {}};
    std::vector<int16_t> played(raw.size() / 2);
    std::memcpy(played.data(), raw.data(), played.size() * 2);

    const std::vector<int16_t> want = decode(start_frame, 8192);
    ASSERT_EQ(want.size(), 2u * 8192);
    // The first sound after the leading silence is the frame at the offset
    // (a block from the very start may come first if the audio thread ran
    // between play and seek).
    size_t first = 0;
    while (first < played.size() && played[first] == 0) ++first;
    first -= first % 2;
    ptrdiff_t found = -1;
    for (size_t at = first; at + want.size() <= played.size(); at += 2) {
        if (max_difference(played, at, want) <= 2) {
            found = static_cast<ptrdiff_t>(at);
            break;
        }
    }
    ASSERT_GE(found, 0) << "the decoded audio at the offset was never played";
    const ptrdiff_t late = (found - static_cast<ptrdiff_t>(first)) / 2;
    EXPECT_LE(late, 2048) << "sample frames of other audio before the offset";
    std::printf(
        "soundtrack: %zu frames of silence before play, offset audio begins %td frames "
        "after the first sound, %zu frames written\n",
        first / 2, late, played.size() / 2);
}

// What the device plays when the show starts `start_byte` into `file`: the
// raw 44,100 Hz stereo output of SDL's disk driver over `seconds`.
std::vector<int16_t> play_through_disk(const std::string& file, uint32_t start_byte,
                                       const std::string& out, int milliseconds) {
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
    {
        auto platform = make_sdl_platform({});
        EXPECT_TRUE(platform->audio().init(44100));
        EXPECT_TRUE(platform->audio().open_stream(file));
        platform->audio().start();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));  // silence first
        platform->audio().play();
        platform->audio().set_position(start_byte);
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
        platform->audio().free();
    }
    std::ifstream raw_file(out, std::ios::binary);
    const std::vector<char> raw{std::istreambuf_iterator<char>(raw_file), {}};
    std::vector<int16_t> played(raw.size() / 2);
    std::memcpy(played.data(), raw.data(), played.size() * 2);
    return played;
}

class PlayedSound : public ::testing::TestWithParam<test::SoundCase> {};

// Soundtracks at other rates and in other formats reach the device at 44,100
// Hz stereo, in tune, whole, and with the show's start on the right sample.
TEST_P(PlayedSound, DeviceGetsTheFileFromTheStartTime) {
    const test::SoundCase& c = GetParam();
    const test::ScratchDir scratch("quild_played");
    const std::string& dir = scratch.path;
    const std::string file = dir + "/" + c.name + "." + c.extension;
    if (!test::make_sound(c, file)) GTEST_SKIP() << "ffmpeg cannot make " << file;

    const uint32_t start_byte = 2 * 176400 / 5 * 2;  // 0.8 s, as the shell computes it
    const uint64_t start_frame = start_byte / 4;
    const std::vector<int16_t> played = play_through_disk(file, start_byte, dir + "/out.raw", 1700);
    SoundtrackDecoder decoder;
    ASSERT_TRUE(decoder.open(file));
    ASSERT_TRUE(decoder.seek(start_frame));
    std::vector<int16_t> want(2 * 4096);
    ASSERT_EQ(decoder.read(reinterpret_cast<uint8_t*>(want.data()), want.size() * 2),
              want.size() * 2);

    // Where the audio from the start time begins (a block from the very start
    // of the file may come first if the audio thread ran between play and
    // seek). The tone starts at a zero, so the first sound can be a frame late.
    size_t first = 0;
    while (first < played.size() && played[first] == 0) ++first;
    first -= first % 2;
    first -= std::min<size_t>(first, 2 * 8);
    size_t begin = first;
    while (begin + want.size() <= played.size() && max_difference(played, begin, want) > 2)
        begin += 2;
    ASSERT_LE(begin + want.size(), played.size()) << "the audio at the start time was never played";
    EXPECT_LE((begin - first) / 2, 1024u);
    begin /= 2;

    const std::vector<double> left = test::left_channel(played);
    if (c.channels == 1) {
        for (size_t i = 2 * begin; i < played.size(); i += 2) ASSERT_EQ(played[i], played[i + 1]);
    }
    EXPECT_NEAR(test::tone_frequency(left, begin, begin + 17640), test::kToneHz, 0.5);
    const uint64_t landed = (start_frame * c.rate + 22050) / 44100;
    const double expected =
        double(begin) + double(test::click_sample(c.rate) - landed) * 44100.0 / c.rate;
    const double click = test::click_position(left, size_t(expected) - 500, size_t(expected) + 500);
    // The music then runs to the file's end and silence follows.
    size_t last = played.size() / 2;
    while (last > begin && played[2 * last - 2] == 0 && played[2 * last - 1] == 0) --last;
    const double remaining = (c.seconds - 0.8) * 44100;
    std::printf("%s through SDL: click %+.2f frames from its sample, %zu frames played of %.0f\n",
                c.name, click - expected, last - begin, remaining);
    EXPECT_NEAR(click, expected, 0.5);
    EXPECT_LT(last, played.size() / 2) << "the music should have ended within the capture";
    EXPECT_NEAR(double(last - begin), remaining, 3.0);
}

const test::SoundCase kPlayed[] = {
    {"mp3_48k_vbr", 48000, 2, "-c:a libmp3lame -q:a 2", "mp3", 1.5},
    {"mp3_22k_mono", 22050, 1, "-c:a libmp3lame -b:a 64k", "mp3", 1.5},
    {"flac_96k", 96000, 2, "-c:a flac", "flac", 1.5},
};

INSTANTIATE_TEST_SUITE_P(Files, PlayedSound, ::testing::ValuesIn(kPlayed),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quild::platform
