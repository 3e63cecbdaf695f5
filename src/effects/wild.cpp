// quild_wild: a mesh tumbling at random, drawn in four flat id colours that a
// second pass replaces by the matching pixels of four photographs. The target
// is cleared only now and then, so faces of earlier frames stay as debris. Key
// Q starts a glitch: for 16 ticks the mesh is not drawn and bands of the
// photographs and of a noise image are pasted over the picture instead.
#include "effects/wild.h"

#include <algorithm>

#include "core/frame.h"
#include "core/state_archive.h"
#include "core/vector_paths.h"
#include "effect_api/assets.h"
#include "effect_api/draw.h"
#include "effect_api/effect_adapter.h"
#include "effects/effect_kernels.h"
#include "render3d/matrix.h"

namespace quild {
namespace {

// Pictures 1-4 texture the ids and are read at every frame position; picture
// 5 and the noise only feed the glitch bands, which clip to their size.
constexpr ImageExpect kTexture{kImageColour, kFrameWidth, kFrameHeight};
constexpr const char* kMeshName = "quild\\wild\\wild.3d";

constexpr int32_t kGlitchTicks = 16;
constexpr std::size_t kInvertedPixels = 76800;  // the top 120 rows of a 640-wide image

Object* first_object(WildAssets& assets) {
    return assets.mesh.objects.empty() ? nullptr : &assets.mesh.objects[0];
}

// The tumbling orientation lives in the mesh, not in a deck's block, and both
// decks turn the same mesh; the view-space records carry over between frames
// for vertices a frame clips.
void visit_shared(WildAssets& assets, StateArchive& archive) {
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

// The texture pass reads pictures 1-4 at every frame position, the glitch
// bands picture 5 and the noise.
bool textures_ready(const WildAssets& assets) {
    for (const Image* image : assets.images)
        if (image == nullptr) return false;
    return assets.noise != nullptr;
}

void load(WildAssets& assets, const LoadContext& load) {
    const Asset pictures[] = {
        {"quild\\wild\\1.jpg", &assets.images[0], kTexture},
        {"quild\\wild\\2.jpg", &assets.images[1], kTexture},
        {"quild\\wild\\3.jpg", &assets.images[2], kTexture},
        {"quild\\wild\\4.jpg", &assets.images[3], kTexture},
        {"quild\\wild\\5.jpg", &assets.images[4], ImageExpect{kImageColour, 0, 0}},
        {"quild\\wild\\n.jpg", &assets.noise, ImageExpect{kImageGrey, 0, 0}},
    };
    load_assets(load, pictures);
    load_mesh(load.pack, load.status, kMeshName, assets.mesh);
}

void reset(WildState& live, WildAssets& assets) {
    matrix_identity(assets.camera);
    matrix_translate(assets.camera, 0, 0, -110);
    if (Object* object = first_object(assets)) {
        // Ids count records, not faces: records 0, 1, 2, ... get 1, 2, 3, 4, 1, ...
        for (int32_t i = 0; i < object->face_count; ++i)
            object->records[std::size_t(i)].id = (i % 4) + 1;
        matrix_identity(object->matrix);
        matrix_translate(object->matrix, 0, 0, 170);
        matrix_scale_w(object->matrix, 0.4f);
    }
    live = WildState{};
}

void tumble(WildState& live, WildAssets& assets, Rng& rng) {
    Object* object = first_object(assets);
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

void glitch_frame(const WildState& live, const WildAssets& assets, uint32_t* target, Rng& rng) {
    // Only 1..16 are reachable; the clamp keeps a corrupt block from dividing by 0.
    const int32_t g = std::clamp(live.glitch_ticks, 1, kGlitchTicks);
    const int32_t h = ((17 - g) * 480) / 16;  // band height limit: 30 at g = 16, 480 at g = 1
    const Image& image = *assets.images[std::size_t(g % 5)];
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
    blit_grey(target, 0, y, kFrameWidth, n, *assets.noise, 0, s);
}

void wild_face_callback(Renderer& r, const Face& face) {
    const uint8_t c = uint8_t(face.corner0->id);
    fill_triangle(r, face, c, c, c);
}

// Every pixel holding id colour j (0x010101 x j, j = 1..4) takes the green byte
// of image j at the same position: grey when m is not j, red only when it is.
// Image `inverted` is read inverted in its top 120 rows (the shared picture
// itself never changes).
void texture_pass(const WildAssets& assets, uint32_t* target, int32_t m, int32_t inverted) {
    const uint32_t* sources[4];
    for (int j = 0; j < 4; ++j) sources[j] = assets.images[std::size_t(j)]->colour.data();
    const uint8_t path = drawing_path();
    texture_ids(target, sources, m, inverted + 1, kInvertedPixels, path);
    const uint32_t* rest[4];
    for (int j = 0; j < 4; ++j) rest[j] = sources[j] + kInvertedPixels;
    texture_ids(target + kInvertedPixels, rest, m, 0, kFramePixels - kInvertedPixels, path);
}

void mesh_frame(WildAssets& assets, uint32_t* target, Rng& rng) {
    if (rng_next(rng) % 3 == 2) clear_target(target);
    const int32_t inverted = rng_next(rng) % 4;
    Renderer& renderer = assets.renderer;
    set_near_plane(renderer, 0);
    set_far_plane(renderer, 1000);
    if (Object* object = first_object(assets)) {
        renderer.target = target;
        cull_object(renderer, *object, assets.camera);
        transform_object(*object, assets.camera);
        project_object(*object);
        set_face_callback(renderer, wild_face_callback);
        draw_object(renderer, *object);
    }
    texture_pass(assets, target, rng_next(rng) % 5, inverted);
}

struct Wild {
    using State = WildState;
    using Shared = WildAssets;
    static void on_load(Shared& assets, const LoadContext& context) { load(assets, context); }
    static void on_reset(State& live, Shared& assets, FrameContext&) { reset(live, assets); }
    static void on_advance(State& live, Shared& assets, FrameContext& frame) {
        for (int i = 0; i < frame.ticks; ++i) tumble(live, assets, frame.rng);
    }
    static void on_input(State& live, Shared&, FrameContext& frame) {
        if (frame.input->kind == kInputKeyDown && frame.input->key == 'Q')
            live.glitch_ticks = kGlitchTicks;
    }
    static void on_render(State& live, Shared& assets, FrameContext& frame) {
        // Pictures that failed to load end start-up before any frame; this
        // keeps a direct call from reading them out of bounds.
        if (!textures_ready(assets)) return;
        if (live.glitch_ticks != 0)
            glitch_frame(live, assets, frame.target, frame.rng);
        else
            mesh_frame(assets, frame.target, frame.rng);
    }
    static void visit(Shared& assets, StateArchive& archive) { visit_shared(assets, archive); }
};

}  // namespace

extern constinit const EffectEntry effect_quild_wild = effect_entry<Wild>();

}  // namespace quild
