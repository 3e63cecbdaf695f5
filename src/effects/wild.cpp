// quild_wild: a mesh tumbling at random, drawn in four flat id colours that a
// second pass replaces by the matching pixels of four photographs. The target
// is cleared only now and then, so faces of earlier frames stay as debris. Key
// Q starts a glitch: for 16 ticks the mesh is not drawn and bands of the
// photographs and of a noise image are pasted over the picture instead.
#include "effects/wild.h"

#include <algorithm>

#include "show/engine.h"
#include "core/state_archive.h"
#include "effects/assets.h"
#include "effects/effect_kernels.h"
#include "effects/effects.h"
#include "mixer/draw.h"
#include "mixer/vector_paths.h"
#include "render3d/matrix.h"
#include "render3d/renderer.h"

namespace quild {
namespace {

WildState live;
WildAssets assets;
Renderer renderer;

// Images 1-4 texture the ids and are read at every frame position; image 5
// and the noise only feed the glitch bands, which clip to their size.
constexpr ImageExpect kTexture{kImageColour, kFrameWidth, kFrameHeight};
const Asset kImageAssets[] = {
    {"quild\\wild\\1.jpg", &assets.images[0], kTexture},
    {"quild\\wild\\2.jpg", &assets.images[1], kTexture},
    {"quild\\wild\\3.jpg", &assets.images[2], kTexture},
    {"quild\\wild\\4.jpg", &assets.images[3], kTexture},
    {"quild\\wild\\5.jpg", &assets.images[4], ImageExpect{kImageColour, 0, 0}},
    {"quild\\wild\\n.jpg", &assets.noise, ImageExpect{kImageGrey, 0, 0}},
};
constexpr const char* kMeshName = "quild\\wild\\wild.3d";

constexpr int32_t kGlitchTicks = 16;
constexpr std::size_t kInvertedPixels = 76800;  // the top 120 rows of a 640-wide image

Object* first_object() {
    return assets.mesh.objects.empty() ? nullptr : &assets.mesh.objects[0];
}

// The tumbling orientation lives in the mesh, not in the live block, and both
// decks turn the same mesh; the view-space records carry over between frames
// for vertices a frame clips.
void visit_shared(StateArchive& archive) {
    archive.value(assets.camera);
    for (Object& object : assets.mesh.objects) {
        archive.value(object.matrix);
        archive.fixed(object.records);
        for (Face& face : object.faces) {
            archive.value(face.depth);
            archive.value(face.visible);
        }
    }
}

// The texture pass reads images 1-4 at every frame position.
bool textures_ready() {
    for (int i = 0; i < 4; ++i) {
        const Image& image = assets.images[std::size_t(i)];
        if (image.kind != kImageColour || image.colour.size() < kFramePixels) return false;
    }
    return true;
}

void load(CallRecord& rec) {
    Engine& engine = *rec.engine;
    load_assets(engine, kImageAssets);
    load_mesh(engine.pack, engine.status, kMeshName, assets.mesh);
}

void reset() {
    matrix_identity(assets.camera);
    matrix_translate(assets.camera, 0, 0, -110);
    if (Object* object = first_object()) {
        // Ids count records, not faces: records 0, 1, 2, ... get 1, 2, 3, 4, 1, ...
        for (int32_t i = 0; i < object->face_count; ++i)
            object->records[std::size_t(i)].id = (i % 4) + 1;
        matrix_identity(object->matrix);
        matrix_translate(object->matrix, 0, 0, 170);
        matrix_scale_w(object->matrix, 0.4f);
    }
    live = WildState{};
}

void tumble(Rng& rng) {
    Object* object = first_object();
    Matrix unused{};
    Matrix& m = object ? object->matrix : unused;
    // Integer quotients taken as radians: a jump to a new orientation per tick.
    int32_t r = rng_next(rng) % 256;
    matrix_rotate_x(m, float(-256 / (r + 1)));
    r = rng_next(rng) % 256;
    matrix_rotate_y(m, float(256 / (r + 1)));
    r = rng_next(rng) % 256;
    matrix_rotate_z(m, float(256 / (r + 1)) + 0.5f);
    if (live.glitch_ticks != 0) live.glitch_ticks -= 1;
    live.tick_clock += 0.25f;
}

void glitch_frame(uint32_t* target, Rng& rng) {
    // Only 1..16 are reachable; the clamp keeps a corrupt block from dividing by 0.
    const int32_t g = std::clamp(live.glitch_ticks, 1, kGlitchTicks);
    const int32_t h = ((17 - g) * 480) / 16;  // band height limit: 30 at g = 16, 480 at g = 1
    const Image& image = assets.images[std::size_t(g % 5)];
    int32_t y = rng_next(rng) % 480;
    int32_t n = rng_next(rng) % h;
    blit_colour(target, 0, y, kFrameWidth, n, image, 0, y);
    if (g % 5 == 4) {
        y = rng_next(rng) % 480;
        n = rng_next(rng) % h;
        blit_colour(target, 0, y, -1, n, image, 0, y);
    }
    y = rng_next(rng) % 480;
    const int32_t s = rng_next(rng) % 96;
    n = rng_next(rng) % 32;
    blit_grey(target, 0, y, kFrameWidth, n, assets.noise, 0, s);
}

QUILD_ROWS void invert_rows(uint32_t* __restrict pixels, size_t count) {
    for (size_t i = 0; i < count; ++i) pixels[i] = ~pixels[i];
}

void invert_top(Image& image) {
    run_rows<invert_rows>(image.colour.data(), kInvertedPixels);
}

void wild_face_callback(Renderer& r, const Face& face) {
    const uint8_t c = uint8_t(face.corner0->id);
    fill_triangle(r, face, c, c, c);
}

// Every pixel holding id colour j (0x010101 x j, j = 1..4) takes the green byte
// of image j at the same position: grey when m is not j, red only when it is.
void texture_pass(uint32_t* target, int32_t m) {
    const uint32_t* sources[4];
    for (int j = 0; j < 4; ++j) sources[j] = assets.images[std::size_t(j)].colour.data();
    texture_ids(target, sources, m, kFramePixels, drawing_path());
}

void mesh_frame(uint32_t* target, Rng& rng) {
    if (rng_next(rng) % 3 == 2) clear_target(target);
    Image& inverted = assets.images[std::size_t(rng_next(rng) % 4)];
    invert_top(inverted);
    set_near_plane(renderer, 0);
    set_far_plane(renderer, 1000);
    if (Object* object = first_object()) {
        renderer.target = target;
        cull_object(renderer, *object, assets.camera);
        transform_object(*object, assets.camera);
        project_object(*object);
        set_face_callback(renderer, wild_face_callback);
        draw_object(renderer, *object);
    }
    texture_pass(target, rng_next(rng) % 5);
    invert_top(inverted);
}

}  // namespace

WildAssets& wild_assets() {
    return assets;
}

void effect_quild_wild(uint8_t message, CallRecord& rec) {
    report_state(rec, live);
    rec.shared_state = visit_shared;
    switch (message) {
        case kMsgLoad:
            load(rec);
            break;
        case kMsgReset:
            reset();
            break;
        case kMsgAdvance:
            for (int i = 0; i < rec.ticks; ++i) tumble(rec.engine->rng);
            break;
        case kMsgInput:
            if (rec.input && rec.input->kind == kInputKeyDown && rec.input->key == 'Q')
                live.glitch_ticks = kGlitchTicks;
            break;
        case kMsgRender:
            // Images that failed to load end start-up before any frame; this
            // keeps a direct call from reading them out of bounds.
            if (!textures_ready()) break;
            if (live.glitch_ticks != 0)
                glitch_frame(rec.engine->render_target, rec.engine->rng);
            else
                mesh_frame(rec.engine->render_target, rec.engine->rng);
            break;
        default:
            break;
    }
}

}  // namespace quild
