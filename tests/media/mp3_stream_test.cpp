// mp3 files as people have them: tags with embedded pictures, the VBRI
// header of other encoders, garbage and cut frames in the middle, a cut end.
// Each is built from one clean file, and its decode is held against the
// clean file's decode.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "media/soundtrack_decoder.h"
#include "support/sound_fixture.h"

namespace quild::media {
namespace {

using Bytes = std::vector<uint8_t>;

class Mp3Stream : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir_ = new std::string(testing::TempDir() + "quild_mp3_" + std::to_string(getpid()));
        std::system(("mkdir -p '" + *dir_ + "'").c_str());
        const test::SoundCase clean{"clean", 48000, 2, "-c:a libmp3lame -b:a 128k", "mp3"};
        const test::SoundCase bare{
            "bare", 48000, 2, "-c:a libmp3lame -b:a 128k -write_xing 0 -id3v2_version 0", "mp3"};
        // Damage is measured at 44,100 Hz, where the output's samples are the
        // decoder's and a lost frame is a shift by whole samples.
        const test::SoundCase plain{"plain", 44100, 2, "-c:a libmp3lame -b:a 128k", "mp3"};
        made_ = test::make_sound(clean, path("clean.mp3")) &&
                test::make_sound(bare, path("bare.mp3")) &&
                test::make_sound(plain, path("plain.mp3"));
    }
    static void TearDownTestSuite() {
        std::system(("rm -rf '" + *dir_ + "'").c_str());
        delete dir_;
    }
    void SetUp() override {
        if (!made_) GTEST_SKIP() << "ffmpeg with libmp3lame is needed to make test mp3s";
    }

    static std::string path(const std::string& name) { return *dir_ + "/" + name; }
    static Bytes load(const std::string& name) {
        std::ifstream file(path(name), std::ios::binary);
        return Bytes{std::istreambuf_iterator<char>(file), {}};
    }
    static std::string save(const std::string& name, const Bytes& bytes) {
        std::ofstream(path(name), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path(name);
    }
    // The whole decode at 44,100 Hz stereo; fails the test if it never ends.
    static std::vector<int16_t> decode_all(const std::string& file) {
        SoundtrackDecoder decoder;
        EXPECT_TRUE(decoder.open(file)) << decoder.error();
        std::vector<int16_t> out;
        std::vector<int16_t> block(4096);
        for (int guard = 0; guard < 1000; ++guard) {
            const size_t got =
                decoder.read(reinterpret_cast<uint8_t*>(block.data()), block.size() * 2);
            out.insert(out.end(), block.begin(), block.begin() + long(got / 2));
            if (got < block.size() * 2) return out;
        }
        ADD_FAILURE() << "decoding " << file << " never ended";
        return out;
    }

    static std::string* dir_;
    static bool made_;
};

std::string* Mp3Stream::dir_ = nullptr;
bool Mp3Stream::made_ = false;

void put_syncsafe(Bytes& out, uint32_t value) {
    for (int shift = 21; shift >= 0; shift -= 7) out.push_back(uint8_t(value >> shift & 0x7F));
}

// An ID3v2.3 tag holding a title and a `picture_bytes` cover picture.
Bytes id3v2_tag(size_t picture_bytes) {
    Bytes frames;
    auto frame = [&](const char* id, const Bytes& body) {
        frames.insert(frames.end(), id, id + 4);
        for (int shift = 24; shift >= 0; shift -= 8)
            frames.push_back(uint8_t(body.size() >> shift));
        frames.push_back(0);
        frames.push_back(0);
        frames.insert(frames.end(), body.begin(), body.end());
    };
    const std::string title = std::string(1, '\3') + "Brim whistle";  // UTF-8 text
    frame("TIT2", Bytes(title.begin(), title.end()));
    // Text encoding, MIME type, picture type (front cover), description.
    const std::string head = std::string(1, '\0') + "image/jpeg" + std::string(1, '\0') +
                             std::string(1, '\3') + "cover" + std::string(1, '\0');
    Bytes picture(head.begin(), head.end());
    uint32_t noise = 12345;
    for (size_t i = 0; i < picture_bytes; ++i) {
        noise = noise * 1103515245u + 12345u;
        picture.push_back(uint8_t(noise >> 16));  // includes 0xFF bytes that look like syncs
    }
    frame("APIC", picture);
    Bytes tag = {'I', 'D', '3', 3, 0, 0};
    put_syncsafe(tag, uint32_t(frames.size()));
    tag.insert(tag.end(), frames.begin(), frames.end());
    return tag;
}

Bytes id3v1_tag() {
    Bytes tag(128, 0);
    const std::string fields = "TAGBrim whistle";
    std::copy(fields.begin(), fields.end(), tag.begin());
    return tag;
}

// A first frame carrying a VBRI header, as Fraunhofer encoders write it: the
// frame header of `first` (a 48 kHz MPEG-1 frame of `frame_bytes`) and
// silence for audio, with `delay` samples of encoder delay recorded.
Bytes vbri_frame(const Bytes& first, size_t frame_bytes, uint16_t delay, uint32_t frames,
                 uint32_t bytes) {
    Bytes frame(frame_bytes, 0);
    std::copy(first.begin(), first.begin() + 4, frame.begin());
    frame[1] |= 0x01;  // no CRC
    uint8_t* v = frame.data() + 36;
    auto put = [&](size_t at, uint32_t value, int width) {
        for (int i = 0; i < width; ++i) v[at + i] = uint8_t(value >> (8 * (width - 1 - i)));
    };
    std::copy_n("VBRI", 4, v);
    put(4, 1, 2);        // version
    put(6, delay, 2);    // encoder delay
    put(8, 75, 2);       // quality
    put(10, bytes, 4);   // stream bytes
    put(14, frames, 4);  // stream frames
    put(18, 0, 2);       // no table of contents
    put(20, 1, 2);
    put(22, 2, 2);
    put(24, 1, 2);
    return frame;
}

int max_difference(const std::vector<int16_t>& a, size_t a_from, const std::vector<int16_t>& b,
                   size_t b_from, size_t samples) {
    int worst = 0;
    for (size_t i = 0; i < samples; ++i)
        worst = std::max(worst, std::abs(int(a[a_from + i]) - int(b[b_from + i])));
    return worst;
}

TEST_F(Mp3Stream, TagsAndHeadersLeaveTheAudioAndItsTimingAlone) {
    const Bytes clean = load("clean.mp3");
    const std::vector<int16_t> reference = decode_all(path("clean.mp3"));

    Bytes tagged = id3v2_tag(1 << 20);
    tagged.insert(tagged.end(), clean.begin(), clean.end());
    const Bytes v1 = id3v1_tag();
    tagged.insert(tagged.end(), v1.begin(), v1.end());
    EXPECT_EQ(decode_all(save("tagged.mp3", tagged)), reference)
        << "ID3v2 with a 1 MB picture, ID3v1";

    // Without a LAME header the stream holds the encoder's 576 samples of
    // delay and the decoder's 529; a VBRI header records the first, and the
    // music then starts where it starts in the clean file. (VBRI carries no
    // padding, so the end runs on by up to a frame.)
    const Bytes bare = load("bare.mp3");
    const size_t frame_bytes = 384;  // 128 kbit/s at 48 kHz
    Bytes vbri = vbri_frame(bare, frame_bytes, 576, uint32_t(bare.size() / frame_bytes),
                            uint32_t(bare.size() + frame_bytes));
    vbri.insert(vbri.end(), bare.begin(), bare.end());
    const std::vector<int16_t> from_vbri = decode_all(save("vbri.mp3", vbri));
    ASSERT_GE(from_vbri.size(), reference.size());
    EXPECT_LE(max_difference(from_vbri, 0, reference, 0, reference.size() - 4096), 2);
    EXPECT_NEAR(test::click_position(test::left_channel(from_vbri), 50000, 60000),
                test::kClickSeconds * test::kOutputRate, 0.5);
}

TEST_F(Mp3Stream, DamageInTheMiddleCostsAFrameAndPlayingGoesOn) {
    const Bytes clean = load("plain.mp3");
    const std::vector<int16_t> reference = decode_all(path("plain.mp3"));
    const size_t middle = clean.size() / 3 + 100;  // inside a frame, well before the click

    Bytes garbage(clean.begin(), clean.begin() + long(middle));
    uint32_t noise = 99;
    for (int i = 0; i < 5000; ++i) {
        noise = noise * 1103515245u + 12345u;
        garbage.push_back(uint8_t(noise >> 16));
    }
    garbage.insert(garbage.end(), clean.begin() + long(middle), clean.end());

    Bytes cut(clean.begin(), clean.begin() + long(middle));
    cut.insert(cut.end(), clean.begin() + long(middle) + 250, clean.end());

    Bytes short_end(clean.begin(), clean.begin() + long(clean.size() * 3 / 4 + 77));

    struct Damage {
        const char* name;
        const Bytes& bytes;
        bool whole_tail;  // the audio after the damage runs to the clean file's end
    } cases[] = {
        {"garbage", garbage, true}, {"cut_frame", cut, true}, {"cut_end", short_end, false}};
    const std::vector<double> reference_left = test::left_channel(reference);
    const double reference_click = test::click_position(reference_left, 50000, 60000);
    const double frame = 1152;  // one mp3 frame in output frames
    for (const Damage& d : cases) {
        SCOPED_TRACE(d.name);
        const std::vector<int16_t> out = decode_all(save(std::string(d.name) + ".mp3", d.bytes));
        // The same audio up to the damage...
        size_t same = 0;
        while (same < std::min(out.size(), reference.size()) &&
               std::abs(out[same] - reference[same]) <= 2)
            ++same;
        same /= 2;
        EXPECT_GE(same, size_t(0.6 * test::kOutputRate));
        if (!d.whole_tail) {
            EXPECT_EQ(same, out.size() / 2) << "a cut end plays what is left";
            EXPECT_LT(out.size(), reference.size());
            continue;
        }
        // ...the click after it, where it was or one frame earlier (the frame
        // the damage hit)...
        const double click = test::click_position(test::left_channel(out), 45000, 60000);
        const long shift = std::lround((click - reference_click) / frame);
        EXPECT_NEAR(click, reference_click + double(shift) * frame, 0.5);
        EXPECT_GE(shift, -1);
        EXPECT_LE(shift, 0);
        // ...and from there the clean file's audio again, to its end.
        const long lag = std::lround(double(shift) * frame);
        const size_t at = size_t(click) - 2000;
        // (The end may run on by the padding, which the header's count no
        // longer trims once frames are lost.)
        EXPECT_NEAR(double(out.size() / 2), double(long(reference.size() / 2) + lag), frame);
        const size_t tail = std::min(out.size() / 2, size_t(long(reference.size() / 2) + lag)) - at;
        EXPECT_LE(max_difference(out, 2 * at, reference, size_t(2 * (long(at) - lag)), 2 * tail),
                  2);
        size_t back = at;
        while (back > same &&
               std::abs(out[2 * back] - reference[size_t(2 * (long(back) - lag))]) <= 2)
            --back;
        std::printf("%s: %zu frames before the damage, %zu damaged, then shifted by %ld frames\n",
                    d.name, same, back - same, lag);
        // The lost frame, and the next one, whose bit reservoir it held.
        EXPECT_LE(double(back - same), 2 * frame);
    }
}

}  // namespace
}  // namespace quild::media
