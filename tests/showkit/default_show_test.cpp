// The default show written by the showkit program, read back through the
// engine's own loaders: every member the effects load, with the kind and size
// they index without bounds checks and the special values they key on; the
// score; the colour table; the mesh; the soundtrack's encoding.
//
// The show is the one the tests of a build share (reference_run.h: showkit
// --no-audio, once per build of showkit); the showkit target must be built.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "events/sequence.h"
#include "render3d/mesh.h"
#include "resources/image.h"
#include "resources/pack.h"
#include "showkit/reference_run.h"

namespace quild {
namespace {

// Reads the default show that showkit writes back through the engine's loaders and checks what the
// effects depend on. The DefaultShow fixture reads the pack's member directory once for the suite;
// load and member then fetch single members by name, reporting failures without stopping a loop.
// Tests pin image kinds and sizes, keyed pixel values, order maps, the colour table, the score's
// vocabulary and line lengths, and the mesh's size and winding. Two tests run showkit again into
// fresh temporary directories, one comparing a second pack byte for byte, one checking the header
// of a short soundtrack.
std::string make_temp_dir() {
    char pattern[] = "/tmp/showkit_test_XXXXXX";
    const char* dir = mkdtemp(pattern);
    // mkdtemp replaces the XXXXXX in place and returns null on failure, which becomes an empty
    // path.
    return dir ? dir : "";
}

int run_showkit(const std::string& args) {
    // Standard error is discarded; callers compare std::system's status with 0 for success.
    const std::string command = std::string(QUILD_BINARY_DIR) + "/showkit " + args + " 2>/dev/null";
    return std::system(command.c_str());
}

std::vector<uint8_t> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A missing file gives an empty vector, which the size checks in the callers then catch.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class DefaultShow : public ::testing::Test {
  protected:
    // The member directory is read once here; every test then loads members from this one Pack.
    static void SetUpTestSuite() {
        dir_ = new std::string(testing::default_show_dir());
        ASSERT_FALSE(dir_->empty()) << "showkit failed or is not built (build the showkit target)";
        pack_ = new Pack;
        pack_->path = *dir_ + "/quild.dat";
        LoadStatus status;
        pack_read_directory(*pack_, status);
        ASSERT_FALSE(status.load_failed) << status.first_error;
    }
    // delete on a pointer that is still null does nothing, so teardown also follows a setup that
    // stopped early.
    static void TearDownTestSuite() {
        delete pack_;
        delete dir_;
    }

    // Failures are EXPECTs, so a bad member is reported with its name and the caller's loop goes
    // on with whatever load_image left in the Image.
    static Image load(const std::string& name) {
        Image image;
        LoadStatus status;
        load_image(*pack_, status, name, image);
        EXPECT_FALSE(status.load_failed) << name << ": " << status.first_error;
        return image;
    }
    static std::vector<uint8_t> member(const std::string& name) {
        std::vector<uint8_t> bytes;
        LoadStatus status;
        EXPECT_TRUE(pack_load_member(*pack_, name, status, bytes)) << name;
        return bytes;
    }

    static std::string* dir_;
    static Pack* pack_;
};

std::string* DefaultShow::dir_ = nullptr;
Pack* DefaultShow::pack_ = nullptr;

// What the effects, the splash and the mixer read. Width or height 0: any.
struct Expected {
    // The member name as stored in the pack, with backslash separators.
    const char* name;
    uint8_t kind;
    int32_t width, height;
};

constexpr uint8_t G = kImageGrey;
constexpr uint8_t C = kImageColour;

// Every image an effect, the splash or the mixer loads; width and height are given where the code
// that reads the image depends on them, otherwise 0.
const Expected kImages[] = {
    {"quild\\splash\\head.tga", G, 0, 0},        {"quild\\splash\\clear.jpg", G, 640, 480},
    {"quild\\wave.jpg", G, 7490, 256},           {"quild\\tv\\3dmap2.jpg", G, 640, 960},
    {"quild\\tv\\3dmap3_.jpg", G, 640, 960},     {"quild\\tv\\3dmap_txt.jpg", G, 256, 256},
    {"quild\\tv\\3dmap_txt_.jpg", G, 256, 256},  {"quild\\tv\\tvnoise.jpg", G, 640, 1920},
    {"quild\\tv\\quild_logo.tga", G, 0, 0},      {"quild\\tv\\quild_logo_.tga", G, 0, 0},
    {"quild\\face\\face.jpg", C, 640, 480},      {"quild\\face\\face2.jpg", C, 640, 480},
    {"quild\\face\\fade.jpg", G, 640, 480},      {"quild\\face\\fade2.jpg", G, 640, 480},
    {"quild\\rot\\rot_.jpg", G, 320, 10240},     {"quild\\rot\\map_x__.jpg", G, 640, 480},
    {"quild\\rot\\map_y_.jpg", G, 640, 480},     {"quild\\rot\\rotnoise.tga", G, 640, 480},
    {"quild\\tower\\mask_.jpg", G, 640, 480},    {"quild\\tower\\mask_!.jpg", G, 640, 480},
    {"quild\\tower\\tower.tga", G, 640, 0},      {"quild\\tower\\off_x_.jpg", G, 640, 480},
    {"quild\\tower\\off_y_.jpg", G, 640, 480},   {"quild\\tower\\signal_.jpg", G, 400, 400},
    {"quild\\tower\\rellg.jpg", G, 640, 480},    {"quild\\headrot\\headrot.jpg", G, 640, 14384},
    {"quild\\headrot\\shifts.jpg", G, 480, 480}, {"quild\\headrot\\back.jpg", G, 640, 1152},
    {"quild\\headrot\\cover.jpg", G, 640, 0},    {"quild\\headrot\\fade.jpg", G, 640, 480},
    {"quild\\fface\\fface1_.jpg", G, 640, 1752}, {"quild\\fface\\fface2_.jpg", G, 640, 1752},
    {"quild\\fface\\down.tga", G, 380, 7936},    {"quild\\fface\\downb1.tga", G, 380, 480},
    {"quild\\fface\\downb2.tga", G, 380, 480},   {"quild\\fface\\brain.jpg", C, 640, 480},
    {"quild\\fface\\blast.tga", G, 640, 480},    {"quild\\fface\\clouds.tga", G, 176, 114},
    {"quild\\fface\\fade.jpg", G, 640, 480},     {"quild\\title\\sebe.jpg", C, 640, 4800},
    {"quild\\title\\logo.tga", G, 0, 0},         {"quild\\open\\t.jpg", G, 640, 1152},
    {"quild\\open\\shift.jpg", G, 0, 0},         {"quild\\open\\cross.tga", G, 640, 480},
    {"quild\\doc\\doc.jpg", G, 320, 2160},       {"quild\\doc\\rell.jpg", C, 640, 480},
    {"quild\\credits\\orvane.tga", G, 640, 480}, {"quild\\credits\\pelto.tga", G, 0, 0},
    {"quild\\credits\\tandrel.tga", G, 0, 0},    {"quild\\credits\\brimwhistle.tga", G, 640, 480},
    {"quild\\wild\\1.jpg", C, 640, 480},         {"quild\\wild\\2.jpg", C, 640, 480},
    {"quild\\wild\\3.jpg", C, 640, 480},         {"quild\\wild\\4.jpg", C, 640, 480},
    {"quild\\wild\\5.jpg", C, 640, 480},         {"quild\\wild\\n.jpg", G, 0, 0},
    {"quild\\map\\00.jpg", G, 640, 480},         {"quild\\map\\03.jpg", G, 640, 480},
    {"quild\\map\\05.jpg", G, 640, 480},
};

TEST_F(DefaultShow, EveryImageHasItsKindAndSize) {
    for (const Expected& e : kImages) {
        SCOPED_TRACE(e.name);
        const Image image = load(e.name);
        EXPECT_EQ(image.kind, e.kind);
        // Zero skips only the exact-size check; the positive-size checks after it still apply.
        if (e.width) {
            EXPECT_EQ(image.width, e.width);
        }
        if (e.height) {
            EXPECT_EQ(image.height, e.height);
        }
        EXPECT_GT(image.width, 0);
        EXPECT_GT(image.height, 0);
    }
    // size limits where the effects give them
    EXPECT_GE(load("quild\\headrot\\cover.jpg").height, 543);
    // Both logos must fit inside a 640 by 480 frame.
    for (const char* logo : {"quild\\tv\\quild_logo.tga", "quild\\title\\logo.tga"}) {
        const Image l = load(logo);
        EXPECT_LE(l.width, 640);
        EXPECT_LE(l.height, 480);
    }
    const Image plain = load("quild\\tv\\quild_logo.tga");
    const Image variant = load("quild\\tv\\quild_logo_.tga");
    EXPECT_EQ(variant.width, plain.width);
    EXPECT_EQ(variant.height, plain.height);
}

// Counts raw bytes, so on a grey image it is the number of pixels at level v.
std::size_t count_value(const std::vector<uint8_t>& px, uint8_t v) {
    return std::size_t(std::count(px.begin(), px.end(), v));
}

TEST_F(DefaultShow, KeyedAndMarkedValuesArePresent) {
    // (member, value that must be present, and must not cover the whole picture)
    const struct {
        const char* name;
        uint8_t value;
    } keyed[] = {
        {"quild\\tv\\quild_logo.tga", 127}, {"quild\\tv\\quild_logo_.tga", 127},
        {"quild\\title\\logo.tga", 127},    {"quild\\credits\\pelto.tga", 255},
        {"quild\\credits\\tandrel.tga", 0}, {"quild\\rot\\rotnoise.tga", 0},
        {"quild\\tower\\tower.tga", 255},   {"quild\\tower\\tower.tga", 1},
        {"quild\\tower\\tower.tga", 2},     {"quild\\tv\\3dmap_txt_.jpg", 0},
        {"quild\\fface\\blast.tga", 0},
    };
    // Each value must appear at least once and must not fill every pixel; tower.tga is listed
    // three times so each of its three values is checked on its own.
    for (const auto& k : keyed) {
        SCOPED_TRACE(std::string(k.name) + " value " + std::to_string(k.value));
        const Image image = load(k.name);
        const std::size_t n = count_value(image.grey, k.value);
        EXPECT_GT(n, 0u);
        EXPECT_LT(n, image.grey.size());
    }
    // the signal band never reaches the corners (255), and starts at the antenna
    const Image signal = load("quild\\tower\\signal_.jpg");
    // 400 by 400 grey pixels make 160,000 bytes, and the centre index below depends on that size.
    ASSERT_EQ(signal.grey.size(), 160000u);
    EXPECT_GE(signal.grey[0], 250);
    // Pixel (200, 200), the centre, is row 200 times 400 plus column 200, index 80,200.
    EXPECT_LE(signal.grey[200 * 400 + 200], 8);
    // every head mask and both cloud masks show something
    const Image down = load("quild\\fface\\down.tga");
    // down.tga's 7,936 rows are 16 masks of 496 rows; only the first 480 rows of each are tested,
    // and one non-zero pixel is enough.
    for (int k = 0; k < 16; ++k) {
        const auto first = down.grey.begin() + k * 380 * 496;
        EXPECT_TRUE(std::any_of(first, first + 380 * 480, [](uint8_t v) { return v != 0; })) << k;
    }
    const Image clouds = load("quild\\fface\\clouds.tga");
    // clouds.tga's 114 rows are two stacked 176 by 57 masks.
    for (int k = 0; k < 2; ++k) {
        const auto first = clouds.grey.begin() + k * 176 * 57;
        EXPECT_TRUE(std::any_of(first, first + 176 * 57, [](uint8_t v) { return v != 0; })) << k;
    }
    // the scan pattern chooses both faces
    const Image scan = load("quild\\open\\t.jpg");
    // The test reads bit 0x40 as the face choice; between a quarter and three quarters of the
    // pixels must have it set.
    const auto set =
        std::count_if(scan.grey.begin(), scan.grey.end(), [](uint8_t v) { return v & 0x40; });
    EXPECT_GT(set, std::ptrdiff_t(scan.grey.size() / 4));
    EXPECT_LT(set, std::ptrdiff_t(scan.grey.size() * 3 / 4));
}

TEST_F(DefaultShow, OrderMapsSweepEveryLevel) {
    // maps that steer wipes, fades and burns cover 0..255 with every level in use
    for (const char* name :
         {"quild\\face\\fade.jpg", "quild\\face\\fade2.jpg", "quild\\fface\\fade.jpg",
          "quild\\headrot\\fade.jpg", "quild\\splash\\clear.jpg", "quild\\tower\\rellg.jpg",
          "quild\\map\\00.jpg", "quild\\map\\01.jpg", "quild\\map\\02.jpg", "quild\\map\\07.jpg"}) {
        SCOPED_TRACE(name);
        const Image map = load(name);
        // The set holds the distinct levels sorted, so begin and rbegin are the darkest and
        // brightest.
        std::set<uint8_t> levels(map.grey.begin(), map.grey.end());
        EXPECT_LE(*levels.begin(), 3);
        EXPECT_GE(*levels.rbegin(), 252);
        EXPECT_GE(levels.size(), 200u);
    }
}

TEST_F(DefaultShow, ColourTableWeighsValues) {
    const std::vector<uint8_t> t = member("coltab.dat");
    // 128 weight rows of 256 values make 32,768 bytes, with row k at offset k * 256.
    ASSERT_EQ(t.size(), 32768u);
    for (int v = 0; v < 256; ++v) {
        EXPECT_EQ(t[std::size_t(v)], 0);
        EXPECT_EQ(t[std::size_t(127 * 256 + v)], v);
        for (int k = 0; k < 128; ++k) {
            // Row k scales v by k/127 with truncation, and mirror rows k and 127 - k must not sum
            // past 255. Example, v = 255: row 64 gives 16,320 / 127 = 128, row 63 gives 126, sum
            // 254.
            const int a = t[std::size_t(k * 256 + v)], b = t[std::size_t((127 - k) * 256 + v)];
            // ASSERT stops at the first wrong entry instead of printing up to 32,768 failures.
            ASSERT_EQ(a, v * k / 127) << k << "," << v;
            ASSERT_LE(a + b, 255);
        }
    }
}

TEST_F(DefaultShow, ScoreUsesTheWholeVocabulary) {
    Sequence seq;
    LoadStatus status;
    ASSERT_TRUE(load_sequence(seq, *pack_, status, "quild\\run.txt"));
    ASSERT_FALSE(status.load_failed);
    EXPECT_EQ(find_event_time(seq, "start"), 0);
    const int32_t end = find_event_time(seq, "end");
    EXPECT_GE(end, 170000);
    EXPECT_LE(end, 374000);  // the wave picture's width

    std::set<std::string> seen;
    int32_t last = -1;
    // Walks the linked entries from seq.first up to the seq.end sentinel.
    for (const SequenceEntry* e = &seq.first; e != seq.end; e = e->next) {
        // seen gathers keys in several forms: the bare name, name,argument, and pieces of the
        // argument picked out below by event name.
        const std::string name = e->name, arg = e->argument;
        seen.insert(name + "," + arg);
        seen.insert(name);
        EXPECT_GE(e->time, last) << name << "," << arg;  // in time order
        last = e->time;
        EXPECT_EQ(e->time % 125, 0) << name << "," << arg;  // on the sixteenth-note grid
        EXPECT_LE(e->time, end);
        // With no comma in the argument, comma is npos and substr keeps the whole argument.
        // Example: a midi line with argument 101,64 adds the key midi 101.
        const auto comma = arg.find(',');
        // Only the argument's last character is kept, giving keys such as key Q.
        if (name == "key_down") seen.insert("key " + arg.substr(arg.size() - 1));
        // Effect arguments such as down,quild_tv are kept whole; the down, and up, checks below
        // look them up.
        if (name == "effect") seen.insert(arg);
        if (name == "value" || name == "mixer") seen.insert(arg.substr(0, comma));
        if (name == "midi") seen.insert("midi " + arg.substr(0, comma));
    }
    for (const char* t : {"cross", "strobo", "stripe", "fat_stripe", "shift1", "shift2", "map",
                          "luma_key", "shade", "1stripe"})
        EXPECT_TRUE(seen.count(std::string("fader,") + t)) << t;
    for (const char* fx : {"quild", "quild_splash", "quild_tv", "quild_open", "quild_title",
                           "quild_headrot", "quild_rot", "quild_fface", "quild_up", "quild_doc",
                           "quild_tower", "quild_credits", "quild_wild", "quild_end", "black"}) {
        EXPECT_TRUE(seen.count(std::string("down,") + fx)) << fx;
        EXPECT_TRUE(seen.count(std::string("up,") + fx)) << fx;
    }
    for (const char* w : {"cross_fade", "fader_invert", "fader_outline", "seq_play",
                          "fader_map_num", "swap_effects", "copy_effect_up", "copy_effect_down",
                          "init_down_effect", "init_up_effect", "init_downup_effect", "key Q",
                          "key W", "key E", "key R", "key_up", "mouse_position", "midi 101"})
        EXPECT_TRUE(seen.count(w)) << w;
}

TEST_F(DefaultShow, ScoreLinesFitTheReader) {
    const std::vector<uint8_t> bytes = member("quild\\run.txt");
    const std::string text(bytes.begin(), bytes.end());
    std::size_t pos = 0, lines = 0;
    bool eof = false;
    // Splits on newlines; a last line without one runs to the end of the text.
    while (pos < text.size()) {
        const std::size_t nl = text.find('\n', pos);
        const std::string line = text.substr(pos, nl - pos);
        pos = nl == std::string::npos ? text.size() : nl + 1;
        ++lines;
        // The 127-character limit holds for every line, comment lines and EOF included.
        EXPECT_LE(line.size(), 127u) << line;
        if (line == "EOF") eof = true;
        if (line.empty() || line[0] == '#' || line == "EOF") continue;
        // name at most 19 characters, argument at most 31
        const auto c1 = line.find(','), c2 = line.find(',', c1 + 1);
        ASSERT_NE(c1, std::string::npos) << line;
        EXPECT_LE((c2 == std::string::npos ? line.size() : c2) - c1 - 1, 19u) << line;
        if (c2 != std::string::npos) {
            EXPECT_LE(line.size() - c2 - 1, 31u) << line;
        }
    }
    EXPECT_TRUE(eof);
    // More than 100 lines, counting comment and blank lines.
    EXPECT_GT(lines, 100u);
}

TEST_F(DefaultShow, MeshFillsTheViewWithoutLeavingIt) {
    Mesh mesh;
    LoadStatus status;
    load_mesh(*pack_, status, "quild\\wild\\wild.3d", mesh);
    ASSERT_FALSE(status.load_failed) << status.first_error;
    ASSERT_EQ(mesh.object_count, 1);
    const Object& object = mesh.objects[0];
    EXPECT_GE(object.face_count, 200);
    EXPECT_LE(object.face_count, 1000);
    // The object's origin sits at view depth 112; the projection scale is 256 and
    // the view volume's half-height slope is 240/256. A radius r sphere stays in
    // view when r / sqrt(112^2 - r^2) < 240/256, i.e. r < about 76.
    float largest = 0.0f;
    // The largest vertex distance from the object's origin is the sphere radius r of the view
    // bound worked out above.
    for (int32_t i = 0; i < vertex_count(object); ++i) {
        const auto& r = object.records[std::size_t(i)];
        largest = std::max(largest, std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z));
    }
    EXPECT_GT(largest, 50.0f);
    // Under 74 keeps a margin below the limit of about 76; over 50 makes the object fill the view.
    EXPECT_LT(largest, 74.0f);
    // faces are wound outwards
    for (const Face& f : object.faces) {
        // A corner's position dotted with the face normal is positive when the normal points away
        // from the object's origin.
        const auto& a = *f.corner0;
        const auto& n = *f.normal;
        EXPECT_GT(a.x * n.x + a.y * n.y + a.z * n.z, 0.0f);
    }
}

TEST_F(DefaultShow, SameBytesEveryRun) {
    const std::string again = make_temp_dir();
    // A second pack in a fresh directory, compared byte for byte with the suite's pack.
    ASSERT_EQ(run_showkit("--no-audio " + again), 0);
    const std::vector<uint8_t> second = read_file(again + "/quild.dat");
    // The copy is already in memory before its directory is removed.
    std::system(("rm -rf " + again).c_str());
    const std::vector<uint8_t> first = read_file(pack_->path);
    // A pack over 1,000,000 bytes rules out two empty reads comparing equal.
    ASSERT_GT(first.size(), 1000000u);
    EXPECT_TRUE(first == second);
}

TEST(Soundtrack, ShortEncodeIsStereoMp3At44100) {
    const std::string dir = make_temp_dir();
    // Asks showkit for one second of soundtrack without the pack.
    ASSERT_EQ(run_showkit("--no-pack --audio-seconds 1 " + dir), 0);
    const std::vector<uint8_t> mp3 = read_file(dir + "/brimwhistle.mp3");
    std::system(("rm -rf " + dir).c_str());
    ASSERT_GT(mp3.size(), 4u);
    // first frame header: sync, MPEG-1 layer III, 44,100 Hz, not mono
    EXPECT_EQ(mp3[0], 0xFF);
    // Masking the low bit ignores the CRC-protection flag; 0xFA leaves the sync bits, MPEG-1 and
    // layer III.
    EXPECT_EQ(mp3[1] & 0xFE, 0xFA);
    // Sample-rate index 0 is 44,100 Hz for MPEG-1.
    EXPECT_EQ((mp3[2] >> 2) & 3, 0);
    // Channel mode 3 would be mono.
    EXPECT_NE(mp3[3] >> 6, 3);
    // the first frame carries the encoder's info tag (frame count filled in),
    // which lets gapless decoders drop the encoder delay
    ASSERT_GT(mp3.size(), 48u);
    // In an MPEG-1 stereo frame, 32 bytes of side information follow the 4-byte header, so the tag
    // starts at byte 36; its flags end at byte 43 and the frame count follows big-endian in bytes
    // 44 to 47.
    EXPECT_EQ(std::string(mp3.begin() + 36, mp3.begin() + 40), "Info");
    const uint32_t frames = uint32_t(mp3[44]) << 24 | uint32_t(mp3[45]) << 16 |
                            uint32_t(mp3[46]) << 8 | uint32_t(mp3[47]);
    // Bit 0 of the flags says the frame-count field is present.
    EXPECT_EQ(mp3[43] & 1, 1);
    EXPECT_GE(frames, 38u);  // 1 s of 1,152-sample frames, plus padding frames
    EXPECT_LE(frames, 42u);
    // 160 kbit/s for one second is 20,000 bytes
    EXPECT_GT(mp3.size(), 15000u);
    EXPECT_LT(mp3.size(), 30000u);
}

}  // namespace
}  // namespace quild
