// The check made before a show: which files play, and why the others do not.
#include "media/soundtrack_probe.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "support/scratch_dir.h"
#include "support/sound_fixture.h"

namespace quild::media {
namespace {

TEST(SoundtrackProbe, NamesFormatAndLengthOrTheReason) {
    const test::ScratchDir scratch("quild_probe");
    const std::string& dir = scratch.path;
    const test::SoundCase flac{"flac", 48000, 1, "-c:a flac", "flac", 1.5};
    if (!test::make_sound(flac, dir + "/ok.flac")) GTEST_SKIP() << "ffmpeg cannot make a FLAC file";
    std::ofstream(dir + "/text.mp3") << std::string(5000, 'x');
    std::ofstream(dir + "/empty.wav");
    std::ofstream(dir + "/riff.wav") << "RIFF\x24\x00\x00\x00WAVEfmt ";

    const SoundtrackProbe ok = probe_soundtrack(dir + "/ok.flac");
    EXPECT_TRUE(ok.playable) << ok.reason;
    EXPECT_EQ(ok.format, "FLAC");
    EXPECT_NEAR(ok.seconds, 1.5, 1e-6);
    EXPECT_EQ(ok.rate, 48000u);
    EXPECT_EQ(ok.channels, 1u);

    for (const char* bad : {"absent.mp3", "text.mp3", "empty.wav", "riff.wav"}) {
        SCOPED_TRACE(bad);
        const SoundtrackProbe probe = probe_soundtrack(dir + "/" + bad);
        EXPECT_FALSE(probe.playable);
        EXPECT_FALSE(probe.reason.empty());
        std::printf("%s: %s\n", bad, probe.reason.c_str());
    }
}

}  // namespace
}  // namespace quild::media
