// The show's image cache: one read per member whatever the number of effects
// asking, each request checked against its own need, every failure named once.
#include "effect_api/image_cache.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effect_api/effect.h"
#include "resources/image_encode.h"
#include "resources/pack.h"
#include "support/image_fixture.h"
#include "support/pack_fixture.h"

namespace quild {
namespace {

// Bytes are x / 8 + y / 8, at most 79 + 49 = 128 for a 640 x 400 picture, so the sum never wraps a
// byte.
Image grey_picture(int32_t w, int32_t h) {
    return test::make_grey(w, h, [](int32_t x, int32_t y) { return uint8_t(x / 8 + y / 8); });
}

// A show's loading side over a pack of one grey 640 x 400 picture, A.TGA.
struct Loading {
    TempPack file{{{"A.TGA", encode_tga(grey_picture(640, 400))}}};
    Pack pack;
    LoadStatus status;
    ImageCache cache;
    // The directory is read once here, so every request looks members up in it and reports into
    // the shared status.
    Loading() {
        pack.path = file.path;
        pack_read_directory(pack, status);
    }
    const Image* request(const char* effect, const char* member, const ImageExpect& need) {
        return request_image(LoadContext{pack, status, cache, effect}, member, need);
    }
};

// Going by the error texts the tests expect, the fields are the kind, the least width and height,
// then the most width and height with 0 for any; kTall asks for more rows than the picture's 400
// and kNarrow for fewer columns than its 640.
constexpr ImageExpect kAny{kImageGrey, 1, 1, 0, 0};
constexpr ImageExpect kTall{kImageGrey, 640, 480, 0, 0};
constexpr ImageExpect kNarrow{kImageGrey, 1, 1, 320, 0};

TEST(ImageCache, EffectsAskingForOneMemberShareOnePicture) {
    Loading l;
    const Image* first = l.request("one", "a.tga", kAny);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(l.request("two", "A.TGA", kAny), first) << "names are looked up in upper case";
    EXPECT_EQ(l.cache.pictures.size(), 1u);
    EXPECT_EQ(first->height, 400);
    EXPECT_EQ(l.status.load_failed, 0);
}

TEST(ImageCache, EachFailureIsNamedOnceByTheRequestThatMetIt) {
    struct Case {
        const char* what;
        std::vector<ImageExpect> needs;  // in request order
        std::vector<bool> served;
        std::string error;  // the one failure named
    } cases[] = {
        {"a later need the picture misses names the asking effect",
         {kAny, kTall, kTall},
         {true, false, false},
         "effect1 reads A.TGA: expected a grey image of at least 640 x 480, got grey 640 x 400"},
        {"a first need the picture misses is the loader's failure",
         {kTall, kAny, kTall},
         {false, true, false},
         "A.TGA: expected a grey image of at least 640 x 480, got grey 640 x 400"},
        {"a picture refused before decoding is not read again",
         {kNarrow, kAny},
         {false, false},
         "A.TGA: expected a grey image of at most 320 x any, got grey 640 x 400"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Loading l;
        // In the second case a failed first need does not stop a later, looser need from being
        // served, while in the third a refusal on width leaves the member unserved for every later
        // need.
        for (size_t i = 0; i < c.needs.size(); ++i) {
            // Effect names follow the request index, effect0, effect1 and so on, which is why the
            // first case's message names effect1, the second request.
            const std::string effect = "effect" + std::to_string(i);
            EXPECT_EQ(l.request(effect.c_str(), "A.TGA", c.needs[i]) != nullptr, c.served[i]) << i;
        }
        EXPECT_EQ(l.status.errors, std::vector<std::string>{c.error});
    }
}

TEST(ImageCache, AMissingMemberIsNamedOnce) {
    Loading l;
    EXPECT_EQ(l.request("one", "B.TGA", kAny), nullptr);
    EXPECT_EQ(l.request("two", "B.TGA", kAny), nullptr);
    EXPECT_EQ(l.status.errors, std::vector<std::string>{"member B.TGA not found"});
}

}  // namespace
}  // namespace quild
