// A run with --outputs: the frames the show presents stay as they were, the
// picture of --output is the region as its map places it (and goes to the
// engine's output taps as it is drawn), and points moved over OSC end up in
// the outputs file.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/frame.h"
#include "mixer/test_effects.h"
#include "output/outputs_file.h"
#include "platform/headless/frame_sink.h"
#include "resources/image_encode.h"
#include "shell/run.h"
#include "show/engine.h"
#include "show/feature.h"
#include "show/output_card.h"
#include "show/output_tap.h"
#include "show/show_builder.h"
#include "support/pack_fixture.h"
#include "support/scratch_dir.h"

namespace quild {
namespace {

// The show is a tenth of a second long with one probe effect from its first frame, which is enough
// to present a few frames.
const char kScore[] =
    "00:00:00.000,start\n"
    "00:00:00.000,effect,down,probe_a\n"
    "00:00:00.100,end\n"
    "EOF\n";

// Keeps the hash of every 640 x 480 frame, and the last picture of an output.
class KeepingSink final : public platform::FrameSink {
  public:
    // Holds one hash per presented frame, plus a tightly packed copy of the latest frame with 640
    // pixels per row, whatever its pitch.
    std::vector<uint64_t> frames;
    std::vector<uint32_t> last_frame;
    std::vector<uint32_t> picture_pixels;
    int32_t width = 0, height = 0;
    int32_t pictures = 0;

    // Here pitch counts bytes, so each row starts pitch bytes after the last, and only the first
    // 640 * 4 bytes of a row are copied.
    bool frame(const uint8_t* pixels, int32_t pitch, int32_t mode, uint64_t) override {
        frames.push_back(platform::surface_hash(pixels, pitch, mode));
        last_frame.resize(640 * 480);
        for (int32_t y = 0; y < 480; ++y)
            std::memcpy(&last_frame[size_t(y) * 640], pixels + size_t(y) * size_t(pitch), 640 * 4);
        return true;
    }
    // Keeps the size and pixels of the latest output picture only, repacked to w pixels per row;
    // pictures counts every call.
    bool picture(const uint32_t* pixels, int32_t w, int32_t h, int32_t pitch, uint64_t) override {
        width = w;
        height = h;
        picture_pixels.resize(size_t(w) * size_t(h));
        for (int32_t y = 0; y < h; ++y)
            std::memcpy(&picture_pixels[size_t(y) * size_t(w)], pixels + size_t(y) * size_t(pitch),
                        size_t(w) * 4);
        ++pictures;
        return true;
    }
};

// Here pitch counts pixels, since it steps a uint32_t pointer, unlike the byte pitch of
// KeepingSink::frame. Row padding is left out, so equal pictures give equal hashes whatever their
// pitch.
uint64_t picture_hash(const uint32_t* pixels, int32_t w, int32_t h, int32_t pitch) {
    std::string bytes;
    for (int32_t y = 0; y < h; ++y)
        bytes.append(reinterpret_cast<const char*>(pixels + size_t(y) * size_t(pitch)),
                     size_t(w) * 4);
    return std::hash<std::string_view>{}(bytes);
}

// Notes each picture a tap is handed, and its size.
struct NotingTap final : OutputTap {
    std::vector<uint64_t> pictures;
    int32_t width = 0, height = 0;
    // Keeps only the size of the latest picture, but one hash for every picture, so its list can
    // be compared in order with a sink's list.
    void output_drawn(const platform::OutputPicture& picture) override {
        width = picture.width;
        height = picture.height;
        pictures.push_back(picture_hash(picture.pixels, width, height, picture.pitch));
    }
};

// The same of the output pictures a sink takes.
class NotingSink final : public platform::FrameSink {
  public:
    std::vector<uint64_t> pictures;
    bool frame(const uint8_t*, int32_t, int32_t, uint64_t) override { return true; }
    bool picture(const uint32_t* pixels, int32_t w, int32_t h, int32_t pitch, uint64_t) override {
        pictures.push_back(picture_hash(pixels, w, h, pitch));
        return true;
    }
};

class OutputsRun : public ::testing::Test {
  protected:
    // Every test starts with a pack holding the score, a zeroed colour table and an 8 x 8 grey
    // start-up image, and with room.outputs holding kRoom. A test may write its own room.outputs
    // over it.
    void SetUp() override {
        Image splash;
        splash.kind = kImageGrey;
        splash.width = splash.height = 8;
        splash.grey.assign(64, 0x90);
        const std::vector<PackMember> members = {{"quild\\run.txt", pack_bytes(kScore)},
                                                 {"coltab.dat", std::vector<uint8_t>(128 * 256)},
                                                 {"quild\\splash\\head.tga", encode_tga(splash)}};
        ASSERT_TRUE(pack_write(dir.path + "/quild.dat", members, nullptr));
        std::ofstream(dir.path + "/room.outputs") << kRoom;
    }

    // A render run that writes to out.mp4 in the scratch directory, with the seek cache off. The
    // soundtrack path names a file the setup never writes.
    RunSettings settings() const {
        RunSettings s;
        s.data_dir = dir.path;
        s.soundtrack = dir.path + "/none.mp3";
        s.render_file = dir.path + "/out.mp4";
        s.seek_cache = false;
        return s;
    }

    // Plays the settings' run as a render into `sink`; `before` runs once it is built.
    void play(const RunSettings& s, platform::FrameSink& sink,
              const std::function<void(ShowSetup&)>& before = nullptr) {
        ShowSetup setup;
        std::string error;
        ASSERT_TRUE(build_show(s, RunKind::Render, setup, error, &sink)) << error;
        // The built engine's effect table is swapped for the test table before the hook and the
        // run, so every run goes through the same effects.
        setup.engine->mixer.effects = testing::probe_table();
        if (before) before(setup);
        // The backend is picked from the same settings, and building must succeed before the run,
        // which must return 0.
        const platform::Backend* backend = choose_backend(s, error);
        ASSERT_NE(backend, nullptr) << error;
        EXPECT_EQ(run_built_show(setup, *backend), 0);
    }

    std::string read_room() const {
        std::ifstream in(dir.path + "/room.outputs", std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    // Both outputs double the 640 x 480 picture. "double" pins its corners to the corners of a
    // 1280 x 960 window. "quarter" fits the 320 x 240 region at (320, 240) into a 640 x 480
    // window, which also doubles it.
    static constexpr const char* kRoom =
        "# the room\n"
        "output double\n"
        "  display 0 window 1280x960\n"
        "  corners 0 0  1280 0  1280 960  0 960\n"
        "output quarter   # the lower right quarter, fitted\n"
        "  display 1 window 640x480\n"
        "  region 320 240 320 240\n";

    test::ScratchDir dir{"quild_outputs"};
};

// When an outputs file is given but no output is named, each frame still reaches the sink
// unchanged and no output picture is handed over.
TEST_F(OutputsRun, TheShowsFramesAreTheSameWithOutputs) {
    KeepingSink plain, with_outputs;
    play(settings(), plain);
    RunSettings s = settings();
    s.outputs_file = dir.path + "/room.outputs";
    play(s, with_outputs);
    ASSERT_FALSE(plain.frames.empty());
    EXPECT_EQ(plain.frames, with_outputs.frames);
    EXPECT_EQ(with_outputs.pictures, 0);
}

// The plain run gives the frame to compare with. A run with a named output sends the sink pictures
// and no frames, and its last picture must match the last frame of the plain run.
TEST_F(OutputsRun, AnOutputsPictureIsItsRegionScaledAsTheFileSays) {
    KeepingSink plain;
    play(settings(), plain);
    struct Case {
        const char* output;
        int32_t width, height, region_x, region_y;
    };
    for (const Case c : {Case{"double", 1280, 960, 0, 0}, Case{"quarter", 640, 480, 320, 240}}) {
        SCOPED_TRACE(c.output);
        RunSettings s = settings();
        s.outputs_file = dir.path + "/room.outputs";
        s.output_name = c.output;
        KeepingSink sink;
        play(s, sink);
        ASSERT_EQ(sink.width, c.width);
        ASSERT_EQ(sink.height, c.height);
        ASSERT_EQ(int32_t(sink.frames.size()), 0);
        // Both outputs double the picture: output pixel (x, y) shows picture
        // pixel (region + x / 2, region + y / 2), the fourth byte 0.
        int32_t wrong = 0;
        for (int32_t y = 0; y < c.height; ++y)
            for (int32_t x = 0; x < c.width; ++x) {
                // For "quarter", output pixel (10, 7) must equal frame pixel (320 + 5, 240 + 3).
                // The mask drops the fourth byte of the frame pixel.
                const uint32_t want =
                    plain
                        .last_frame[size_t(c.region_y + y / 2) * 640 + size_t(c.region_x + x / 2)] &
                    0xFFFFFFu;
                wrong += sink.picture_pixels[size_t(y) * size_t(c.width) + size_t(x)] != want;
            }
        EXPECT_EQ(wrong, 0);
    }
}

TEST_F(OutputsRun, TheTestCardTakesThePlaceOfTheShowOnItsOutputOnly) {
    struct Case {
        const char* output;
        const char* tested;
        bool card;
    };
    // The first case puts the card on the output being viewed. The second puts it on "quarter"
    // while "double" is viewed, and that picture must equal the one from a run with no card.
    for (const Case c : {Case{"double", "double", true}, Case{"double", "quarter", false}}) {
        SCOPED_TRACE(std::string(c.output) + " with the card on " + c.tested);
        RunSettings s = settings();
        s.outputs_file = dir.path + "/room.outputs";
        s.output_name = c.output;
        s.output_test = c.tested;
        KeepingSink sink, plain;
        play(s, sink);
        s.output_test.clear();
        play(s, plain);
        ASSERT_EQ(sink.width, 1280);
        // The card of "double" at twice its size: output pixel (2x, 2y) is card pixel (x, y).
        std::vector<uint32_t> card(kFramePixels);
        output::OutputsFile file;
        std::vector<std::string> problems;
        ASSERT_TRUE(output::read_outputs(kRoom, "room", file, problems));
        // The card is drawn for the file's first output, "double". Because that output doubles,
        // only the even output pixels are compared with it.
        draw_test_card(file.outputs[0], card.data());
        int32_t card_wrong = 0;
        for (int32_t y = 0; y < 480; ++y)
            for (int32_t x = 0; x < 640; ++x)
                card_wrong += sink.picture_pixels[size_t(2 * y) * 1280 + size_t(2 * x)] !=
                              (card[size_t(y) * 640 + size_t(x)] & 0xFFFFFFu);
        EXPECT_EQ(card_wrong == 0, c.card);
        // The card picture must differ from the plain one, and a card on another output must leave
        // the picture exactly as it was.
        EXPECT_EQ(sink.picture_pixels == plain.picture_pixels, !c.card);
    }
}

TEST_F(OutputsRun, CornersMovedOverOscAreWrittenIntoTheFile) {
    RunSettings s = settings();
    s.outputs_file = dir.path + "/room.outputs";
    s.output_name = "double";
    KeepingSink sink;
    play(s, sink, [](ShowSetup& setup) {
        // With outputs given, this run builds exactly one feature, and it takes the OSC messages.
        ASSERT_EQ(setup.features.size(), 1u);
        FeatureRun& outputs = *setup.features[0];
        const float top_left[] = {16, 8}, bottom_right[] = {1270.5f, 950};
        // OSC corners count from 1. "corner/1" moves the first corner of the file's list to (16,
        // 8), and "corner/3" moves the third to (1270.5, 950), as the expected corners line shows.
        EXPECT_TRUE(outputs.osc("/quild/output/double/corner/1", top_left));
        EXPECT_TRUE(outputs.osc("/quild/output/double/corner/3", bottom_right));
        // Neither an output nor a corner that the file has.
        EXPECT_FALSE(outputs.osc("/quild/output/nobody/corner/1", top_left));
        // An output has four corners, so corner 5 is refused, and so is an output name the file
        // does not have.
        EXPECT_FALSE(outputs.osc("/quild/output/double/corner/5", top_left));
    });
    const std::string room = read_room();
    // Only the corners line of "double" changes, and a fractional value is written as given.
    EXPECT_NE(room.find("  corners 16 8  1280 0  1270.5 950  0 960\n"), std::string::npos) << room;
    // Every other line as it was.
    EXPECT_EQ(room.rfind("# the room\noutput double\n  display 0 window 1280x960\n", 0), 0u);
    EXPECT_NE(room.find("output quarter   # the lower right quarter, fitted\n"), std::string::npos);
    // No file named room.outputs.tmp may remain once the run is over.
    EXPECT_FALSE(std::filesystem::exists(dir.path + "/room.outputs.tmp"));
}

TEST_F(OutputsRun, ABadFileOrNameIsRefusedWithWhatToDo) {
    struct Case {
        const char* file;
        const char* output;
        const char* error;
    };
    const Case cases[] = {
        {"output a\n  region 0 0 700 480\n", "", "room.outputs:2: "},
        {"output a\n  display 0 window 320x240\n", "b",
         "--output b: " /* names the outputs it has */},
        {"output a\n  display 0 fullscreen\n", "a", "give the size"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::ofstream(dir.path + "/room.outputs") << c.file;
        RunSettings s = settings();
        s.outputs_file = dir.path + "/room.outputs";
        s.output_name = c.output;
        KeepingSink sink;
        ShowSetup setup;
        std::string error;
        EXPECT_FALSE(build_show(s, RunKind::Render, setup, error, &sink));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

TEST_F(OutputsRun, EveryTapGetsTheNamedOutputsPictureOfEachFrameAsItIsDrawn) {
    RunSettings s = settings();
    s.outputs_file = dir.path + "/room.outputs";
    s.output_name = "quarter";
    NotingSink sink;
    NotingTap first, second;
    // Both taps are set in the hook, after the build and before any frame runs, so they see every
    // picture from the first.
    play(s, sink, [&](ShowSetup& setup) { setup.engine->output_taps = {&first, &second}; });
    // A picture per presented frame, the one the frame's flip then shows.
    ASSERT_GE(sink.pictures.size(), 3u);
    // Each tap gets the same pictures as the sink, in the same order, one for each presented
    // frame.
    EXPECT_EQ(first.pictures, sink.pictures);
    EXPECT_EQ(second.pictures, sink.pictures);
    // 640 x 480 is the window size of "quarter", not the size of its 320 x 240 region.
    EXPECT_EQ(first.width, 640);
    EXPECT_EQ(first.height, 480);
}

// A play run that publishes to a PipeWire node and renders no file. A full-screen output with no
// size given must be refused while the show is built.
TEST_F(OutputsRun, PublishingAnOutputNeedsASizeOfItsOwn) {
    std::ofstream(dir.path + "/room.outputs") << "output wall\n  display 1 fullscreen\n";
    RunSettings s = settings();
    s.render_file.clear();
    s.outputs_file = dir.path + "/room.outputs";
    s.output_name = "wall";
    s.pipewire_node = "quild_test";
    // Refused before anything opens, whichever feature reads the file first.
    NotingSink sink;
    ShowSetup setup;
    std::string error;
    EXPECT_FALSE(build_show(s, RunKind::Play, setup, error, &sink));
    EXPECT_NE(error.find("--output wall: it is full screen on a monitor of its own size; give the "
                         "size (display 1 fullscreen 1920x1080)"),
              std::string::npos)
        << error;
}

}  // namespace
}  // namespace quild
