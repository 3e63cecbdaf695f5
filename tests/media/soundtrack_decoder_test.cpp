// Every soundtrack the engine reads comes out at 44,100 Hz stereo with its
// pitch, its length and its timing kept: a table of generated files through
// the decoder.
#include "media/soundtrack_decoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/scratch_dir.h"
#include "support/sound_fixture.h"

namespace quild::media {
namespace {

using test::SoundCase;

const std::string& work_dir() {
    static const test::ScratchDir dir("quild_decoder");
    return dir.path;
}

std::vector<int16_t> decode(SoundtrackDecoder& decoder, uint64_t from, size_t frames) {
    EXPECT_TRUE(decoder.seek(from));
    std::vector<int16_t> out(frames * 2);
    const size_t got = decoder.read(reinterpret_cast<uint8_t*>(out.data()), out.size() * 2);
    out.resize(got / 2);
    return out;
}

int max_difference(const std::vector<int16_t>& a, size_t offset, const std::vector<int16_t>& b) {
    int worst = 0;
    for (size_t i = 0; i < b.size() && offset + i < a.size(); ++i)
        worst = std::max(worst, std::abs(int(a[offset + i]) - int(b[i])));
    return worst;
}

class DecodedSound : public ::testing::TestWithParam<SoundCase> {};

TEST_P(DecodedSound, PitchLengthAndClickSurviveTheConversion) {
    const SoundCase& c = GetParam();
    const std::string path = work_dir() + "/" + c.name + "." + c.extension;
    if (!test::make_sound(c, path)) GTEST_SKIP() << "ffmpeg cannot make " << path;

    SoundtrackDecoder decoder;
    ASSERT_TRUE(decoder.open(path)) << decoder.error();
    EXPECT_EQ(decoder.source_rate(), c.rate);
    EXPECT_EQ(decoder.source_channels(), std::min(c.channels, 2u));  // wider files: first two

    const double length = c.seconds * test::kOutputRate;
    const std::vector<int16_t> whole = decode(decoder, 0, size_t(length) + 10000);
    const std::vector<double> left = test::left_channel(whole);
    const double frames = double(whole.size() / 2);
    EXPECT_NEAR(frames, length, 2.0) << "length in output frames";
    EXPECT_NEAR(decoder.seconds(), c.seconds, 0.0001);
    if (c.channels == 1) {
        for (size_t i = 0; i < whole.size(); i += 2) ASSERT_EQ(whole[i], whole[i + 1]) << i;
    }
    const double pitch = test::tone_frequency(left, 4410, 4410 + 44100);
    EXPECT_NEAR(pitch, test::kToneHz, 0.5);

    // The click from the start and after seeks to output frames, each landing
    // on the file's sample nearest that time.
    const uint64_t click = test::click_sample(c.rate);
    std::printf("%-18s length %+.0f frames, pitch %.3f Hz, click offsets (output frames):", c.name,
                frames - length, pitch);
    for (const uint64_t seek : {uint64_t{0}, uint64_t{35280}, uint64_t{12347}, uint64_t{54001}}) {
        SCOPED_TRACE(seek);
        const uint64_t landed = (seek * c.rate + 22050) / 44100;
        const double expected = double(click - landed) * test::kOutputRate / c.rate;
        const std::vector<int16_t> part = seek == 0 ? whole : decode(decoder, seek, 44100);
        const std::vector<double> part_left = test::left_channel(part);
        const double found =
            test::click_position(part_left, size_t(expected) - 300, size_t(expected) + 300);
        std::printf(" %+.2f", found - expected);
        EXPECT_NEAR(found, expected, 0.5);
        if (landed * 44100 == seek * c.rate) {
            // Where the seek target is a whole sample of the file, the output
            // after the seek is the output of the decode from the start.
            EXPECT_LE(max_difference(whole, seek * 2, part), 4);
        }
    }
    std::printf("\n");
}

// A seek past the end fails and leaves nothing to read, just past the end
// too (where a resampled file's priming would still land inside it); a seek
// back then plays again.
TEST_P(DecodedSound, SeekPastTheEndLeavesNothingToRead) {
    const SoundCase& c = GetParam();
    const std::string path = work_dir() + "/" + c.name + "-end." + c.extension;
    if (!test::make_sound(c, path)) GTEST_SKIP() << "ffmpeg cannot make " << path;
    SoundtrackDecoder decoder;
    ASSERT_TRUE(decoder.open(path)) << decoder.error();
    const uint64_t end = uint64_t(std::ceil(decoder.seconds() * test::kOutputRate));
    uint8_t block[4096];
    for (const uint64_t past : {end + 100, end + 44100}) {
        SCOPED_TRACE(past);
        ASSERT_TRUE(decoder.seek(end / 2));
        EXPECT_FALSE(decoder.seek(past));
        EXPECT_EQ(decoder.read(block, sizeof block), 0u);
    }
    ASSERT_TRUE(decoder.seek(0));
    EXPECT_EQ(decoder.read(block, sizeof block), sizeof block);
}

// A float WAV file holds samples as they were written, any bit pattern:
// beyond full scale clips, NaN plays as silence.
TEST(FloatSamples, ClipAndNaNIsSilence) {
    const float in[] = {std::nanf(""), INFINITY, -INFINITY, 0.5f, 2.0f, -2.0f, 0.0f, -0.25f};
    const int16_t out[] = {0, 32767, -32768, 16384, 32767, -32768, 0, -8192};
    constexpr uint32_t kFrames = 512;  // the samples above, repeated (stereo)
    std::vector<uint8_t> file;
    auto put = [&](const char* four, uint32_t v, int bytes) {
        if (four) file.insert(file.end(), four, four + 4);
        for (int i = 0; i < bytes; ++i) file.push_back(uint8_t(v >> (8 * i)));
    };
    const uint32_t data_bytes = kFrames * 2 * 4;
    put("RIFF", 36 + data_bytes, 4);
    put("WAVE", 0, 0);
    put("fmt ", 16, 4);
    put(nullptr, 3, 2);  // IEEE float
    put(nullptr, 2, 2);
    put(nullptr, 44100, 4);
    put(nullptr, 44100 * 8, 4);
    put(nullptr, 8, 2);
    put(nullptr, 32, 2);
    put("data", data_bytes, 4);
    for (uint32_t i = 0; i < kFrames * 2; ++i) {
        uint32_t bits;
        std::memcpy(&bits, &in[i % 8], 4);
        put(nullptr, bits, 4);
    }
    const std::string path = work_dir() + "/float-specials.wav";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(file.data(), 1, file.size(), f), file.size());
    std::fclose(f);

    SoundtrackDecoder decoder;
    ASSERT_TRUE(decoder.open(path)) << decoder.error();
    std::vector<int16_t> pcm(kFrames * 2);
    ASSERT_EQ(decoder.read(reinterpret_cast<uint8_t*>(pcm.data()), pcm.size() * 2), pcm.size() * 2);
    for (size_t i = 0; i < pcm.size(); ++i) ASSERT_EQ(pcm[i], out[i % 8]) << "sample " << i;
}

const SoundCase kCases[] = {
    {"mp3_48k_vbr", 48000, 2, "-c:a libmp3lame -q:a 2", "mp3"},
    {"mp3_48k_mono_cbr", 48000, 1, "-c:a libmp3lame -b:a 128k", "mp3"},
    {"mp3_44k_cbr", 44100, 2, "-c:a libmp3lame -b:a 192k", "mp3"},
    {"mp3_44k_mono_vbr", 44100, 1, "-c:a libmp3lame -q:a 4", "mp3"},
    {"mp3_32k_abr", 32000, 2, "-c:a libmp3lame -abr 1 -b:a 96k", "mp3"},
    {"mp3_24k_vbr", 24000, 2, "-c:a libmp3lame -q:a 3", "mp3"},
    {"mp3_22k_mono_cbr", 22050, 1, "-c:a libmp3lame -b:a 64k", "mp3"},
    {"mp3_16k_mono_vbr", 16000, 1, "-c:a libmp3lame -q:a 5", "mp3"},
    {"mp3_12k_mono_cbr", 12000, 1, "-c:a libmp3lame -b:a 32k", "mp3"},
    {"mp3_11k_abr", 11025, 2, "-c:a libmp3lame -abr 1 -b:a 40k", "mp3"},
    {"mp3_8k_mono_cbr", 8000, 1, "-c:a libmp3lame -b:a 16k", "mp3"},
    {"wav_48k_s16", 48000, 2, "-c:a pcm_s16le", "wav"},
    {"wav_96k_mono_f32", 96000, 1, "-c:a pcm_f32le", "wav"},
    {"wav_44k_s24", 44100, 2, "-c:a pcm_s24le", "wav"},
    {"wav_48k_6ch", 48000, 6, "-c:a pcm_s16le", "wav"},
    {"flac_48k", 48000, 2, "-c:a flac", "flac"},
    {"flac_22k_mono", 22050, 1, "-c:a flac", "flac"},
    {"vorbis_48k", 48000, 2, "-c:a libvorbis -q:a 5", "ogg"},
    {"vorbis_22k_mono", 22050, 1, "-c:a libvorbis -q:a 5", "ogg"},
    {"opus_48k", 48000, 2, "-c:a libopus -b:a 128k", "opus"},
};

INSTANTIATE_TEST_SUITE_P(Files, DecodedSound, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quild::media
