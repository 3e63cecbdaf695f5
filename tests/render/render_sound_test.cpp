// The sound of a render is the sound the show plays: quild's own decoder,
// started at the position the show gives its audio output for the first
// frame. Rendered sound is compared sample for sample with that decoder's
// output, through a lossless container (16-bit PCM in .mov) and the WAV beside
// a PNG sequence, for soundtracks that are damaged, cut short, resampled and
// delayed by an encoder: the first sample, every gap and the silence after the
// end are those of playback.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "media/soundtrack_decoder.h"
#include "platform/headless/headless_platform.h"
#include "media/encode.h"
#include "render/render.h"
#include "shell/run.h"
#include "show/engine.h"
#include "showkit/reference_run.h"
#include "support/scratch_dir.h"
#include "support/sound_fixture.h"

namespace quild {
namespace {

namespace fs = std::filesystem;

constexpr int32_t kFps = 25;
constexpr int32_t kStart = 2'010;  // the first frame is the one at 2,040 ms
constexpr uint64_t kFrames = 50;   // two seconds, 2.04 s to 4.04 s
constexpr size_t kSectionSamples = kFrames * 44100 / kFps;

std::vector<uint8_t> read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Spoils part of a sound file the way a disk or a cut-off copy does.
enum class Spoil { None, ZeroBlock, Garbage, CutShort };

void spoil(const std::string& path, Spoil how) {
    std::vector<uint8_t> bytes = read_bytes(path);
    const size_t middle = bytes.size() / 2;  // about 3 s into a 6 s file
    switch (how) {
        case Spoil::None:
            return;
        case Spoil::ZeroBlock:
            std::fill_n(bytes.begin() + long(middle), 4096, 0);
            break;
        case Spoil::Garbage: {
            uint32_t x = 12345;
            for (size_t i = middle; i < middle + 2048; ++i) {
                x = x * 1103515245u + 12345u;
                bytes[i] = uint8_t(x >> 24);
            }
            break;
        }
        case Spoil::CutShort:
            bytes.resize(bytes.size() * 3 / 5);  // ends inside the section
            break;
    }
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Interleaved 16-bit stereo samples of the first audio stream of `path`
// (decoded by ffmpeg, which reads 16-bit PCM back bit for bit).
std::vector<int16_t> sound_of(const std::string& path, const std::string& scratch) {
    const std::string raw = scratch + "/sound.raw";
    const std::string command = "ffmpeg -nostdin -y -v error -i '" + path +
                                "' -map 0:a:0 -f s16le -c:a pcm_s16le '" + raw + "'";
    if (std::system(command.c_str()) != 0) return {};
    const std::vector<uint8_t> bytes = read_bytes(raw);
    std::vector<int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

class RenderSound : public ::testing::Test {
  protected:
    void SetUp() override {
        if (std::system("ffmpeg -version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no ffmpeg";
        fs::create_directories(std::string(QUILD_BINARY_DIR) + "/test_cache");
        show_ = testing::cache_name("show_", std::string(QUILD_BINARY_DIR) + "/showkit");
        if (!testing::make_show(show_)) GTEST_SKIP() << "showkit is not built or failed";
        ASSERT_FALSE(scratch_.path.empty());
    }

    // Where the show positions its soundtrack when it starts at kStart: the
    // byte offset it gives the platform's audio output.
    uint32_t playback_position(const std::string& soundtrack) {
        auto engine = std::make_unique<Engine>();
        engine->pack.path = show_ + "/quild.dat";
        platform::HeadlessOptions headless;
        headless.fps = kFps;
        platform::HeadlessPlatform platform(headless);
        ShowOptions options;
        options.soundtrack = soundtrack;
        options.start_time = kStart;
        options.max_frames = 2;
        EXPECT_EQ(run_show(*engine, platform, options), 0);
        return platform.audio_position();
    }

    int render(const std::string& soundtrack, const std::string& output) {
        RunSettings options;
        options.data_dir = show_;
        options.soundtrack = soundtrack;
        options.render_file = output;
        options.fps = kFps;
        options.start_time = kStart;
        options.frames = kFrames;
        options.seek_cache = false;
        return render_show(options);
    }

    std::string show_;
    test::ScratchDir scratch_{"quild_render_sound"};
};

struct SoundCase {
    const char* name;
    test::SoundCase sound;
    Spoil spoil;
};

const SoundCase kCases[] = {
    {"vorbis_zeroed", {"vorbis", 44100, 2, "-c:a libvorbis -q:a 4", "ogg", 6.0}, Spoil::ZeroBlock},
    {"opus_garbage", {"opus", 48000, 2, "-c:a libopus -b:a 96k", "opus", 6.0}, Spoil::Garbage},
    {"flac_mono_cut", {"flac", 22050, 1, "-c:a flac", "flac", 6.0}, Spoil::CutShort},
    // The encoder delay recorded in a LAME header is not part of the music.
    {"mp3_vbr_48k", {"mp3", 48000, 2, "-c:a libmp3lame -q:a 2", "mp3", 6.0}, Spoil::None},
};

TEST_F(RenderSound, RenderedSoundIsThePlayedSound) {
    for (const SoundCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string file = scratch_.path + "/" + c.name + "." + c.sound.extension;
        if (!test::make_sound(c.sound, file)) {
            std::printf("%s: ffmpeg cannot make it, left out\n", c.name);
            continue;
        }
        spoil(file, c.spoil);

        // What playback plays from the first frame on.
        media::SoundtrackDecoder decoder;
        ASSERT_TRUE(decoder.open(file)) << decoder.error();
        ASSERT_TRUE(decoder.set_position(playback_position(file)));
        std::vector<int16_t> played(2 * 2 * kSectionSamples);
        const size_t got =
            decoder.read(reinterpret_cast<uint8_t*>(played.data()), played.size() * 2);
        played.resize(got / 2);
        ASSERT_GT(played.size(), 2u * 4410) << "playback has a tenth of a second at least";

        for (const char* kind : {".mov", "_frames/"}) {
            SCOPED_TRACE(kind);
            const std::string output = scratch_.path + "/" + c.name + kind;
            ASSERT_EQ(render(file, output), 0);
            const bool wav = kind[0] == '_';
            const std::vector<int16_t> rendered =
                sound_of(wav ? output + media::kSoundtrackWav : output, scratch_.path);
            // The WAV is cut to the frames' length; a video file's sound runs
            // to its last packet.
            if (wav) {
                ASSERT_EQ(rendered.size(), 2 * kSectionSamples);
            } else {
                ASSERT_GE(rendered.size(), 2 * kSectionSamples);
            }
            ASSERT_EQ(rendered[0], played[0]);
            ASSERT_EQ(rendered[1], played[1]);
            size_t differ = 0;
            for (size_t i = 0; i < rendered.size(); ++i) {
                const int16_t want = i < played.size() ? played[i] : 0;  // silence after the end
                if (rendered[i] != want && differ++ == 0)
                    ADD_FAILURE() << "first difference at sample frame " << i / 2;
            }
            EXPECT_EQ(differ, 0u);
            fs::remove_all(output);
        }
        std::printf("%s: %zu sample frames played in the section's %zu\n", c.name,
                    std::min(played.size() / 2, kSectionSamples), kSectionSamples);
    }
}

}  // namespace
}  // namespace quild
