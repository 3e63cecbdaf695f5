// "quild_doc": a small grey documentary loop torn by horizontal strips.
//
// Nine 320 x 240 grey frames form three interleaved sequences (keys Q, W and
// E choose sequence 0, 1 or 2). Each frame shows for four renders, blown up to
// full screen with a 2 x 2 weave, the first of the four inverted. Strips torn
// into it come from a colour photograph shifted a few rows, or, in sequence 1,
// from the credits effect's alternative picture as grey. The loop steps once
// per render, not per tick.

#include "core/frame.h"
#include "effect_api/assets.h"
#include "effect_api/draw.h"
#include "effect_api/effect_adapter.h"
#include "effect_api/image_cache.h"

namespace quild {
namespace {

// The state block; each deck keeps its own.
struct DocState {
    int32_t doc_mode;  // 0, 1 or 2: which frame sequence; 1 also takes grey strips
    int32_t doc_step;  // render counter, 0-11
};

constexpr DocState kAfterReset{0, 0};

constexpr int32_t kDocWidth = 320;
constexpr int32_t kDocHeight = 240;
constexpr int32_t kDocFrames = 9;
constexpr size_t kDocFramePixels = size_t(kDocWidth) * kDocHeight;
constexpr int32_t kSteps = 12;
constexpr int32_t kGreyStripMode = 1;
constexpr uint32_t kInvert = 0xFFFFFFu;
// The credits picture's strips start at row 0 or a random row below 150 and
// are at most 24 rows tall.
constexpr int32_t kCreditsRows = 150 + 24 - 1;

// The credits effect's alternative picture, read in strips of up to 24 rows
// from row 0 or a random row below 150.
constexpr ImageExpect kCreditsNeed{kImageGrey, kFrameWidth, kCreditsRows, kFrameWidth, 0};

struct DocShared {
    const Image* film = nullptr;
    const Image* photo = nullptr;
    const Image* credits = nullptr;  // null: the grey strips are not drawn
    bool loaded = false;             // film and photo
};

// Source row r fills target rows 2r and 2r + 1; bytes p0, p1 of columns 2k and
// 2k + 1 fill target columns 4k-4k+3 as p0 p1 p1 p0 above and p1 p0 p0 p1 below.
void weave(uint32_t* target, const uint8_t* source, uint32_t flip) {
    for (int32_t r = 0; r < kDocHeight; ++r) {
        const uint8_t* in = source + size_t(r) * kDocWidth;
        uint32_t* upper = target + size_t(2 * r) * kFrameWidth;
        uint32_t* lower = upper + kFrameWidth;
        for (int32_t k = 0; k < kDocWidth / 2; ++k) {
            const uint32_t a = grey(in[2 * k]) ^ flip;
            const uint32_t b = grey(in[2 * k + 1]) ^ flip;
            uint32_t* up = upper + 4 * k;
            uint32_t* down = lower + 4 * k;
            up[0] = a, up[1] = b, up[2] = b, up[3] = a;
            down[0] = b, down[1] = a, down[2] = a, down[3] = b;
        }
    }
}

struct Strip {
    int32_t height;  // 5-24 rows
    int32_t top;     // first target row, 10 to 469 - height
};

Strip strip_position(Rng& rng) {
    Strip s;
    s.height = rng_next(rng) % 20 + 5;
    s.top = rng_next(rng) % (460 - s.height) + 10;
    return s;
}

void photo_strips(const Image& photo, uint32_t* target, Rng& rng) {
    const int32_t n = rng_next(rng) % 6 + 4;
    for (int32_t i = 0; i < n; ++i) {
        const Strip s = strip_position(rng);
        const int32_t shift = rng_next(rng) % 20 - 10;
        const uint32_t* from = photo.colour.data() + size_t(s.top + shift) * kFrameWidth;
        uint32_t* to = target + size_t(s.top) * kFrameWidth;
        for (size_t p = 0; p < size_t(s.height) * kFrameWidth; ++p) to[p] = from[p];
    }
}

// Without the credits picture the strips are not drawn (the draws still happen).
void grey_strips(const Image* credits, uint32_t* target, Rng& rng) {
    const bool ready = credits != nullptr;
    const int32_t n = rng_next(rng) % 6 + 4;
    for (int32_t i = 0; i < n; ++i) {
        const Strip s = strip_position(rng);
        int32_t source_row = 0;
        if (rng_next(rng) % 3 == 2) source_row = rng_next(rng) % 150;
        if (!ready) continue;
        const uint8_t* from = credits->grey.data() + size_t(source_row) * kFrameWidth;
        uint32_t* to = target + size_t(s.top) * kFrameWidth;
        for (size_t p = 0; p < size_t(s.height) * kFrameWidth; ++p) to[p] = grey(from[p]);
    }
}

void render(DocState& live, const DocShared& images, FrameContext& ctx) {
    uint32_t* target = ctx.target;
    live.doc_step = (live.doc_step + 1) % kSteps;
    if (!images.loaded) {
        clear_target(target);
        return;
    }
    const int32_t s = live.doc_step;
    // doc_mode only ever holds 0, 1 or 2; anything else would read past the film.
    const int32_t mode = live.doc_mode >= 0 && live.doc_mode <= 2 ? live.doc_mode : 0;
    const int32_t frame = mode + 3 * (s / 4);
    weave(target, images.film->grey.data() + size_t(frame) * kDocFramePixels,
          s % 4 == 0 ? kInvert : 0);
    if (mode != kGreyStripMode)
        photo_strips(*images.photo, target, ctx.rng);
    else
        grey_strips(images.credits, target, ctx.rng);
}

void input(DocState& live, const InputRecord* in) {
    if (!in || in->kind != kInputKeyDown) return;
    if (in->key == 'E') live.doc_mode = 2;
    if (in->key == 'Q') live.doc_mode = 0;
    if (in->key == 'W') live.doc_mode = 1;
}

struct Doc {
    using State = DocState;
    using Shared = DocShared;
    static void on_load(Shared& shared, const LoadContext& load) {
        // The weave and the strips index both pictures without bounds checks.
        const Asset assets[] = {
            {"quild\\doc\\doc.jpg", &shared.film,
             expect_exact(kImageGrey, kDocWidth, kDocHeight * kDocFrames)},
            {"quild\\doc\\rell.jpg", &shared.photo,
             expect_exact(kImageColour, kFrameWidth, kFrameHeight)},
        };
        shared.loaded = load_assets(load, assets);
        shared.credits = request_image(load, "quild\\credits\\brimwhistle.tga", kCreditsNeed);
    }
    static void on_reset(State& live, Shared&, FrameContext&) { live = kAfterReset; }
    static void on_input(State& live, Shared&, FrameContext& frame) { input(live, frame.input); }
    static void on_render(State& live, Shared& shared, FrameContext& frame) {
        render(live, shared, frame);
    }
};

}  // namespace

extern constinit const EffectEntry effect_quild_doc = effect_entry<Doc>();

}  // namespace quild
