// The display: set-up in a fixed order, the per-frame lock / frame / unlock,
// and the flip with its lost-surface handling.
#include "show/engine.h"
#include "show/overlay_view.h"
#include "shell/shell.h"

namespace quild {

namespace {

constexpr int32_t kFailed = 1;
constexpr uint32_t kFramePeriodMs = 10;

// The depths to try: the preferred one first, then 32, 24, 16.
int32_t choose_display_mode(platform::Platform& platform, int32_t preferred_depth,
                            int32_t& display_mode) {
    const int32_t depths[3] = {32, 24, 16};
    bool preferred_valid = preferred_depth == 32 || preferred_depth == 24 || preferred_depth == 16;
    if (preferred_valid && platform.set_display_mode(kFrameWidth, kFrameHeight, preferred_depth)) {
        display_mode = preferred_depth == 32 ? 0 : preferred_depth == 24 ? 1 : 2;
        return 0;
    }
    for (int32_t mode = 0; mode < 3; ++mode) {
        if (preferred_valid && depths[mode] == preferred_depth) continue;
        if (platform.set_display_mode(kFrameWidth, kFrameHeight, depths[mode])) {
            display_mode = mode;
            return 0;
        }
    }
    return kFailed;
}

}  // namespace

void release_display(platform::Platform& platform) {
    platform.release_display();
}

int32_t display_failure(platform::Platform& platform, int32_t code, const char* message) {
    release_display(platform);
    platform.message_box(kCaption, message);
    platform.destroy_window();
    return code;
}

int32_t setup_display(Engine& engine, platform::Platform& platform, int32_t preferred_depth) {
    if (!platform.create_window()) return kFailed;
    if (!platform.create_display()) {
        return display_failure(platform, kFailed, "DirectDrawCreate FAILED");
    }
    if (!platform.set_exclusive()) {
        return display_failure(platform, kFailed, "SetCooperativeLevel FAILED");
    }
    if (choose_display_mode(platform, preferred_depth, engine.display_mode) != 0) {
        return display_failure(platform, kFailed, "SetDisplayMode FAILED");
    }
    if (!platform.create_surfaces()) {
        return display_failure(platform, kFailed, "CreateSurface FAILED");
    }
    if (!platform.attach_back_buffer()) {
        return display_failure(platform, kFailed, "GetAttachedSurface FAILED");
    }
    int32_t pitch = 0;
    if (!platform.surface_pitch(pitch)) {
        return display_failure(platform, kFailed, "GetSurfaceDesc FAILED");
    }
    engine.surface_pitch = pitch;
    if (!platform.set_timer(platform::kFrameTimerId, kFramePeriodMs)) {
        return display_failure(platform, kFailed, "SetTimer for FPS FAILED");
    }
    platform.hide_cursor();
    return 0;
}

void run_frame(Engine& engine, platform::Platform& platform) {
    uint8_t* pixels = nullptr;
    if (!platform.lock(pixels)) return;
    if (pixels) {
        frame_tick(engine, pixels, engine.display_mode);
        // Over the presented picture only: the frame buffer stays clean.
        if (engine.live.overlay_visible) {
            draw_overlay(engine, {pixels, engine.surface_pitch, engine.display_mode});
        }
    }
    platform.unlock();
}

void flip_display(platform::Platform& platform) {
    platform::FlipResult result = platform.flip();
    if (result == platform::FlipResult::SurfaceLost) {
        // Restored or not, this frame is not flipped again; the next timer
        // message tries anew.
        platform.restore();
        return;
    }
    while (result == platform::FlipResult::StillDrawing) result = platform.flip();
}

}  // namespace quild
