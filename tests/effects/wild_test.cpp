/*
 * Tests the wild effect with its per-show assets filled in by hand. The fixture supplies four
 * single-colour 640 x 480 textures told apart by their green byte, a 320-wide fifth image, flat
 * grey noise and a small marker mesh, and the effect's asset block points at them. Each test
 * drives the effect through reset, advance, input and render messages and reads its 8-byte state
 * block and the engine's render target. rng_giving picks a seed whose next draws give chosen
 * residues, and advanced predicts the generator after a count of draws, so tests can steer or
 * count the effect's random choices. The last suite loads the same assets through a generated pack
 * and checks that kinds, sizes and mesh indices are validated, with the failing member named.
 */
#include "effects/wild.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "effects/effect_pack.h"
#include "effects/effects.h"
#include "render3d/matrix.h"
#include "render3d/mesh_fixture.h"
#include "resources/image_encode.h"
#include "show/engine.h"
#include "support/image_fixture.h"
#include "support/pack_fixture.h"

namespace quild {
namespace {

using testing::FileObject;

Image colour_image(int32_t w, int32_t h, uint32_t pixel) {
    return test::make_colour(w, h, [=](int32_t, int32_t) { return pixel; });
}

Image grey_image(int32_t w, int32_t h, uint8_t value) {
    return test::make_grey(w, h, [=](int32_t, int32_t) { return value; });
}

// Ten vertices and eight faces: faces 0-6 lie far off to the side, face 7 is a
// large triangle in front of the camera whose first corner is record 6.
FileObject marker_object() {
    FileObject o;
    // Vertices 0-5 sit at x = 500, so the seven faces built from 0, 1 and 2 fall off to the side;
    // vertex 9 is used by no face.
    for (int i = 0; i < 6; ++i) o.vertices.push_back({500, float(i), 0});
    o.vertices.push_back({0, 30, 0});
    o.vertices.push_back({30, -20, 0});
    o.vertices.push_back({-30, -20, 0});
    o.vertices.push_back({0, 0, 0});
    for (int i = 0; i < 7; ++i) o.faces.push_back({0, 1, 2});
    o.faces.push_back({6, 7, 8});
    return o;
}

void install_mesh(WildAssets& assets, const std::vector<FileObject>& objects) {
    LoadStatus status;
    // Serializes the objects to the mesh file format and parses them into assets.mesh, asserting
    // the parse succeeds.
    ASSERT_TRUE(testing::mesh_from_bytes(testing::mesh_file_bytes(objects), assets.mesh, status));
}

// Texture j (1-4) is one colour, told apart by its green byte (0x40, 0x80,
// 0xC0, 0x10); image 5 is 320 wide.
constexpr uint32_t kBandColour[5] = {0x00114011, 0x00228022, 0x0033C033, 0x00441044, 0x00555555};
// The noise image is one flat value, so any noise pixel on screen equals grey(kNoise).
constexpr uint8_t kNoise = 0x77;

// The effect's per-show data filled with fixtures instead of loaded: the
// pictures are the test's own.
struct Wild : ::testing::Test {
    Engine engine;
    InputRecord input;
    EffectInstance effect{test::effect_named("quild_wild")};
    // Sized from WildState; the reset test checks that the effect declares the same 8 bytes.
    std::vector<uint8_t> block = std::vector<uint8_t>(sizeof(WildState));
    Image pictures[5];
    Image noise;

    // The asset pointers target this fixture's own pictures and noise, so a test can change pixels
    // after SetUp and the effect sees the change. Reset runs last, after the mesh is installed.
    void SetUp() override {
        allocate_frames(engine);
        for (int j = 0; j < 4; ++j) pictures[j] = colour_image(640, 480, kBandColour[j]);
        pictures[4] = colour_image(320, 480, kBandColour[4]);
        noise = grey_image(640, 128, kNoise);
        for (int j = 0; j < 5; ++j) assets().images[j] = &pictures[j];
        assets().noise = &noise;
        install_mesh(assets(), {marker_object()});
        call(kMsgReset);
    }
    void call(uint8_t message, uint8_t ticks = 0) {
        test::call_effect(engine, effect, block, input, message, ticks);
    }
    WildAssets& assets() { return *static_cast<WildAssets*>(effect.data()); }
    WildState& state() { return *reinterpret_cast<WildState*>(block.data()); }
    // Only the first object is inspected; marker_object is installed alone.
    Object& object() { return assets().mesh.objects[0]; }
    uint32_t* target() { return engine.render_target; }
};

// A generator whose next draws give value % modulus for each (modulus, value).
Rng rng_giving(std::vector<std::pair<int, int>> draws) {
    // Seeds are tried upward from 1, each checked on a probe copy, so the returned generator still
    // starts before the checked draws. For {{3, 0}, {4, 1}}, the first draw must be 0 mod 3 and
    // the second 1 mod 4.
    for (uint32_t seed = 1;; ++seed) {
        Rng probe{seed}, rng{seed};
        bool fits = true;
        for (auto [modulus, value] : draws) fits = fits && rng_next(probe) % modulus == value;
        if (fits) return rng;
    }
}

Rng advanced(Rng rng, int draws) {
    while (draws-- > 0) rng_next(rng);
    return rng;
}

TEST_F(Wild, ResetGivesIdsByRecordAndPlacesCameraAndObject) {
    EXPECT_EQ(effect.entry()->state_size, 8);
    std::vector<int32_t> ids;
    // The eight faces number records 0-7 by cycling 1 to 4; the object has 18 records in all.
    for (const VertexRecord& r : object().records) ids.push_back(r.id);
    // Records 0 to face_count - 1 are numbered, whatever they hold; the rest stay 0.
    EXPECT_EQ(ids, (std::vector<int32_t>{1, 2, 3, 4, 1, 2, 3, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    const Matrix& camera = assets().camera;
    EXPECT_EQ(camera[14], -110.0f);
    EXPECT_EQ(camera[15], 1.0f);
    EXPECT_FLOAT_EQ(object().matrix[14], 68.0f);
    EXPECT_FLOAT_EQ(object().matrix[15], 0.4f);
    EXPECT_EQ(state().glitch_ticks, 0);
    EXPECT_EQ(state().tick_clock, 0.0f);
}

TEST_F(Wild, AdvanceTumblesOncePerTick) {
    state().glitch_ticks = 2;
    const Matrix before = object().matrix;
    const Rng rng = engine.rng;
    // Zero ticks must change neither the matrix, the generator nor the glitch counter.
    call(kMsgAdvance, 0);
    EXPECT_EQ(object().matrix, before);
    EXPECT_EQ(engine.rng.state, rng.state);
    EXPECT_EQ(state().glitch_ticks, 2);

    call(kMsgAdvance, 3);
    // Three ticks use nine draws, three per tick. The glitch counter falls from 2 to 0 and stops
    // there, and tick_clock gains 0.25 per tick.
    EXPECT_EQ(engine.rng.state, advanced(rng, 9).state);
    EXPECT_NE(object().matrix, before);
    for (int i = 12; i < 16; ++i) EXPECT_EQ(object().matrix[i], before[i]);  // turns in place
    EXPECT_EQ(state().glitch_ticks, 0);
    EXPECT_EQ(state().tick_clock, 0.75f);
}

TEST_F(Wild, OnlyKeyQPressedStartsTheGlitch) {
    struct Case {
        uint8_t kind;
        char key;
        int32_t before, after;
    } cases[] = {
        {kInputKeyDown, 'Q', 0, 16}, {kInputKeyDown, 'Q', 5, 16}, {kInputKeyDown, 'q', 0, 0},
        {kInputKeyDown, 'W', 3, 3},  {kInputKeyUp, 'Q', 0, 0},    {kInputMouse, 'Q', 0, 0},
    };
    for (const Case& c : cases) {
        state().glitch_ticks = c.before;
        input.kind = c.kind;
        input.key = c.key;
        call(kMsgInput);
        EXPECT_EQ(state().glitch_ticks, c.after) << int(c.kind) << " " << c.key;
    }
}

TEST_F(Wild, MeshFrameDrawsFacesInTheirFirstCornersIdColour) {
    // Black textures leave every id colour as it is after the texture pass.
    for (int j = 0; j < 4; ++j) pictures[j] = colour_image(640, 480, 0);
    std::fill_n(target(), kFramePixels, 0u);
    call(kMsgRender);
    // Face 7's first corner is record 6, whose id is 3, so its colour is 0x030303. The far faces
    // leave no pixels, so every pixel is either that colour or the black fill.
    const std::size_t marked =
        std::size_t(std::count(target(), target() + kFramePixels, 0x030303u));
    EXPECT_EQ(target()[240 * 640 + 320], 0x030303u);
    EXPECT_GT(marked, 1000u);
    EXPECT_EQ(marked + std::size_t(std::count(target(), target() + kFramePixels, 0u)),
              kFramePixels);
}

TEST_F(Wild, TexturePassRecoloursIdPixelsFromTheImages) {
    install_mesh(assets(), {});  // nothing drawn: only the texture pass acts
    // The first draw is 0 mod 3, and k and m are the second and third draws mod 4 and mod 5. An id
    // pixel takes its picture's green byte XOR the id: 0x80 ^ 2 = 0x82 and 0x40 ^ 1 = 0x41. When m
    // equals the id, only the red byte is replaced.
    struct Case {
        int k, m, row;
        uint32_t id2_becomes;
    } cases[] = {
        {0, 0, 200, 0x828282},  // grey 128 ^ 2
        {0, 2, 200, 0x820202},  // the id's own picture in red only
        {1, 0, 10, 0x7D7D7D},   // image 2 inverted in the top rows: 127 ^ 2
        {1, 0, 200, 0x828282}, {3, 1, 200, 0x828282},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "k " << c.k << " m " << c.m << " row " << c.row);
        std::fill_n(target(), kFramePixels, 0x123456u);
        uint32_t* row = target() + c.row * 640;
        // Pixels 5-8 hold id 2, id 1, id 5 and a pixel with unequal bytes. Only the first two are
        // recoloured, and pixel 9 keeps the fill.
        row[5] = 0x020202;
        row[6] = 0x010101;
        row[7] = 0x050505;
        row[8] = 0x010102;
        engine.rng = rng_giving({{3, 0}, {4, c.k}, {5, c.m}});
        std::vector<uint32_t> textures[4];
        for (int j = 0; j < 4; ++j) textures[j] = pictures[j].colour;
        call(kMsgRender);
        EXPECT_EQ(row[5], c.id2_becomes);
        EXPECT_EQ(row[6], c.m == 1 ? 0x410101u : 0x414141u);
        EXPECT_EQ(row[7], 0x050505u);
        EXPECT_EQ(row[8], 0x010102u);
        EXPECT_EQ(row[9], 0x123456u);
        // The pass must leave the source pictures' pixels as they were.
        for (int j = 0; j < 4; ++j) EXPECT_EQ(pictures[j].colour, textures[j]);
    }
}

TEST_F(Wild, ImagesComeOutOfMeshFramesUnchanged) {
    install_mesh(assets(), {testing::faceted_sphere(40, 8, 12)});
    // Reset again so the record ids and placement match the new sphere.
    call(kMsgReset);
    Rng pattern;
    for (int j = 0; j < 4; ++j)
        for (uint32_t& p : pictures[j].colour) p = uint32_t(rng_next(pattern)) * 517u;
    std::vector<uint32_t> textures[4];
    for (int j = 0; j < 4; ++j) textures[j] = pictures[j].colour;
    std::set<uint32_t> seen;
    for (int frame = 0; frame < 12; ++frame) {
        call(kMsgAdvance, 1);
        call(kMsgRender);
        seen.insert(target()[240 * 640 + 320]);
    }
    for (int j = 0; j < 4; ++j) EXPECT_EQ(pictures[j].colour, textures[j]) << j;
    EXPECT_GT(seen.size(), 2u);  // the solid is drawn and textured
}

TEST_F(Wild, GlitchFramesPasteBandsOfOneImageAndNoise) {
    // height_limit is 30 x (17 - g); for example, g 9 gives 240. Each band stays under it, so
    // together the bands fill at most bands x (height_limit - 1) rows.
    struct Case {
        int32_t g;
        int image;  // 1-5
        int bands;
        int32_t height_limit;
    } cases[] = {
        {16, 2, 1, 30}, {14, 5, 2, 90}, {9, 5, 2, 240}, {4, 5, 2, 390}, {1, 2, 1, 480},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.g);
        const uint32_t band = kBandColour[c.image - 1];
        const int32_t band_width = c.image == 5 ? 320 : 640;
        int32_t tallest = 0;
        for (int frame = 0; frame < 25; ++frame) {
            std::fill_n(target(), kFramePixels, 0x123456u);
            state().glitch_ticks = c.g;
            // The generator carries over between frames, so each of the 25 frames gets fresh
            // draws.
            const Rng rng = engine.rng;
            call(kMsgRender);
            // One band takes five draws and two bands take seven.
            EXPECT_EQ(engine.rng.state, advanced(rng, c.bands == 2 ? 7 : 5).state);
            int32_t band_rows = 0;
            for (int y = 0; y < 480; ++y) {
                const uint32_t* row = target() + y * 640;
                int32_t n = int32_t(std::count(row, row + 640, band));
                // A row with band pixels is covered across the whole width of the pasted image:
                // 320 pixels for image 5 and 640 otherwise.
                ASSERT_TRUE(n == 0 || n == band_width) << "row " << y;
                band_rows += n > 0;
                ASSERT_TRUE(std::all_of(row, row + 640,
                                        [band](uint32_t p) {
                                            return p == band || p == 0x123456u || p == grey(kNoise);
                                        }))
                    << "row " << y;
            }
            EXPECT_LE(band_rows, c.bands * (c.height_limit - 1));
            tallest = std::max(tallest, band_rows);
        }
        // Over 25 frames some band must exceed a third of the limit, so the heights do not stay
        // small.
        EXPECT_GT(tallest, c.height_limit / 3);
        EXPECT_EQ(state().glitch_ticks, c.g);  // only advancing counts down
    }
}

// Loading through a real pack: the assets' kinds and sizes and the mesh are checked.
TEST(WildLoad, LoadsFromThePackOrFailsWithTheMemberNamed) {
    const std::vector<uint8_t> texture = encode_jpeg(colour_image(640, 480, 0x406080), 90);
    const std::vector<uint8_t> small = encode_jpeg(colour_image(320, 240, 0x406080), 90);
    const std::vector<uint8_t> noise = encode_jpeg(grey_image(64, 64, 50), 90);
    FileObject bad_index = marker_object();
    // Face 3 points at vertex 10, while the object has only ten vertices, numbered 0-9.
    bad_index.faces[3] = {0, 1, 10};
    struct Case {
        const char* what;
        std::vector<uint8_t> image1;
        std::vector<uint8_t> mesh;
        std::string error;  // empty: loads
    } cases[] = {
        {"good", texture, testing::mesh_file_bytes({marker_object()}), ""},
        {"face index out of range", texture, testing::mesh_file_bytes({bad_index}),
         "QUILD\\WILD\\WILD.3D: object 0: face 3 uses vertex 10 of 10"},
        {"mesh cut short", texture, {1, 0, 0, 0, 9}, "QUILD\\WILD\\WILD.3D: object count 1"},
        {"texture too small", small, testing::mesh_file_bytes({marker_object()}),
         "QUILD\\WILD\\1.JPG: expected"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Image 5 is always the 320 x 240 image, which loads in that slot; the same size given as
        // image 1 is rejected.
        TempPack pack({{"quild\\wild\\1.jpg", c.image1},
                       {"quild\\wild\\2.jpg", texture},
                       {"quild\\wild\\3.jpg", texture},
                       {"quild\\wild\\4.jpg", texture},
                       {"quild\\wild\\5.jpg", small},
                       {"quild\\wild\\n.jpg", noise},
                       {"quild\\wild\\wild.3d", c.mesh}});
        Engine engine;
        allocate_frames(engine);
        test::LoadedShow show;
        const std::string error = show.load(pack.path, {"quild_wild"});
        InputRecord input;
        // A block is reset even after a failed load, so the render below also runs on the failure
        // path.
        std::vector<uint8_t> block = test::reset_block(engine, show.effect(), input);
        const WildAssets& assets = show.shared<WildAssets>();
        if (c.error.empty()) {
            EXPECT_EQ(error, "");
            EXPECT_EQ(assets.mesh.object_count, 1);
            ASSERT_NE(assets.images[4], nullptr);
            EXPECT_EQ(assets.images[4]->width, 320);
            ASSERT_NE(assets.noise, nullptr);
            EXPECT_EQ(assets.noise->kind, kImageGrey);
        } else {
            EXPECT_EQ(show.status.load_failed, 1);
            // rfind at position 0 is a prefix test, so only the start of the message is fixed.
            EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
        }
        // never reads past what was loaded
        test::call_effect(engine, show.effect(), block, input, kMsgRender);
    }
}

}  // namespace
}  // namespace quild
