/*
 * Checks loading of the colour table and the fader maps from a temporary pack, and how map numbers
 * reduce to slots. Each case writes its members with TempPack, reads the pack directory through
 * engine_with_pack, calls the loader under test, and then inspects the mixer field it fills and
 * the engine's load status.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "show/engine.h"
#include "mixer/mixer.h"
#include "resources/colour_table.h"
#include "resources/fader_maps.h"
#include "resources/image_encode.h"
#include "show/engine.h"
#include "support/pack_fixture.h"

namespace quild {
namespace {

// Reading the directory must succeed on its own, so any failure seen later comes from the loader
// under test.
std::unique_ptr<Engine> engine_with_pack(const std::string& path) {
    auto engine = std::make_unique<Engine>();
    engine->pack.path = path;
    pack_read_directory(engine->pack, engine->status);
    EXPECT_EQ(engine->status.load_failed, 0) << engine->status.first_error;
    return engine;
}

// Byte i holds i * 7 kept to 8 bits, so the test can recompute the value at any index.
std::vector<uint8_t> ramp(size_t size) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = uint8_t(i * 7);
    return bytes;
}

TEST(ColourTable, LoadsTheMemberAndRejectsShortOnes) {
    const struct {
        const char* what;
        std::vector<PackMember> members;
        const char* error;  // empty when the load succeeds
    } cases[] = {
        {"full table, longer member", {{"COLTAB.DAT", ramp(40000)}}, ""},
        {"short table",
         {{"COLTAB.DAT", ramp(32767)}},
         "coltab.dat: colour table too short (32767 bytes, need 32768)"},
        {"missing member", {{"OTHER.DAT", ramp(10)}}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempPack pack(c.members);
        auto engine = engine_with_pack(pack.path);
        load_colour_table(engine->pack, engine->status, engine->mixer.colour_table);
        note_colour_table(engine->mixer);
        // An empty error string marks a case that must load; a null one marks a failure whose
        // message is not checked, as for the missing member. The member is stored as COLTAB.DAT,
        // yet the expected error names it coltab.dat.
        if (c.error != nullptr && *c.error == 0) {
            EXPECT_EQ(engine->status.load_failed, 0);
            ASSERT_EQ(engine->mixer.colour_table.size(), 40000u);
            // The whole 40000-byte member is kept, not cut to 32768 bytes; byte 32767 is 229369
            // mod 256 = 249.
            EXPECT_EQ(engine->mixer.colour_table[32767], uint8_t(32767 * 7));
            continue;
        }
        EXPECT_EQ(engine->status.load_failed, 1);
        if (c.error != nullptr) {
            EXPECT_EQ(engine->status.first_error, c.error);
        }
        // A failed load leaves the table empty, whether the member is short or absent.
        EXPECT_TRUE(engine->mixer.colour_table.empty());
    }
}

Image grey_image(int32_t w, int32_t h, uint8_t base) {
    Image im;
    im.kind = kImageGrey;
    im.width = w;
    im.height = h;
    im.grey.assign(size_t(w) * h, base);
    return im;
}

TEST(FaderMaps, PresentMembersFillTheirSlotsAndBadOnesFail) {
    Image colour;
    colour.kind = kImageColour;
    colour.width = 640;
    colour.height = 480;
    colour.colour.assign(kFramePixels, 0x102030u);
    const struct {
        const char* what;
        Image image;
        bool ok;
    } cases[] = {
        {"grey 640 x 480", grey_image(640, 480, 200), true},
        {"colour", colour, false},
        {"too small", grey_image(320, 240, 10), false},
        {"too wide", grey_image(700, 480, 10), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Only slot 7, named by the member, may be filled, and only by a 640 x 480 grey picture.
        // JPEG at quality 95 is lossy, so the sampled pixel below may differ by up to 2.
        TempPack pack({{"quild\\map\\07.jpg", encode_jpeg(c.image, 95)}});
        auto engine = engine_with_pack(pack.path);
        load_fader_maps(engine->pack, engine->status, engine->mixer.fader_maps);
        EXPECT_EQ(engine->status.load_failed, c.ok ? 0 : 1) << engine->status.first_error;
        for (int32_t slot = 0; slot < kFaderMapCount; ++slot) {
            const bool filled = c.ok && slot == 7;
            EXPECT_EQ(engine->mixer.fader_maps[size_t(slot)].grey.size(),
                      filled ? kFramePixels : 0u)
                << slot;
            // An empty slot reads as zeros; slot numbers wrap into 0-19.
            const uint8_t* px = fader_map_pixels(engine->mixer.fader_maps, slot + 20);
            EXPECT_NEAR(px[1234], filled ? 200 : 0, 2);
        }
        if (!c.ok) {
            // The expected error quotes the member path in upper case, although the pack stores it
            // in lower case.
            EXPECT_NE(engine->status.first_error.find("QUILD\\MAP\\07.JPG"), std::string::npos);
        }
    }
}

TEST(FaderMaps, SlotNumbersWrapIntoRange) {
    const struct {
        int32_t n, slot;
    } cases[] = {{0, 0},   {19, 19}, {20, 0},         {23, 3},       {-1, 19},
                 {-20, 0}, {-17, 3}, {INT32_MIN, 12}, {INT32_MAX, 7}};
    // Worked cases: -17 gives 3; INT32_MIN gives 12, because 2147483648 mod 20 is 8 and 20 - 8 =
    // 12; INT32_MAX gives 7.
    for (const auto& c : cases) EXPECT_EQ(fader_map_slot(c.n), c.slot) << c.n;
}

}  // namespace
}  // namespace quild
