// The display: set-up in a fixed order, the per-frame lock / frame / unlock,
// and the flip with its lost-surface handling.
#include "shell/shell.h"
#include "show/engine.h"
#include "show/feature.h"
#include "show/overlay_view.h"

namespace quild {

namespace {

// Every failing step of set-up returns this code.
constexpr int32_t kFailed = 1;
// The frame timer fires every 10 ms, and each message drives one frame.
constexpr uint32_t kFramePeriodMs = 10;

// The depths to try: the preferred one first, then 32, 24, 16.
int32_t choose_display_mode(platform::Platform& platform, int32_t preferred_depth,
                            int32_t& display_mode) {
    // The index into this table becomes engine.display_mode: 0 is 32-bit, 1 is 24-bit and 2 is
    // 16-bit. This matches the switch in present_frame.
    const int32_t depths[3] = {32, 24, 16};
    bool preferred_valid = preferred_depth == 32 || preferred_depth == 24 || preferred_depth == 16;
    // A preferred depth other than 32, 24 or 16 is ignored and the three are tried in order. If a
    // preferred 24 fails, 32 is tried next, 24 is skipped, and then 16 is tried.
    if (preferred_valid &&
        platform.display().set_display_mode(kFrameWidth, kFrameHeight, preferred_depth)) {
        display_mode = preferred_depth == 32 ? 0 : preferred_depth == 24 ? 1 : 2;
        return 0;
    }
    for (int32_t mode = 0; mode < 3; ++mode) {
        if (preferred_valid && depths[mode] == preferred_depth) continue;
        if (platform.display().set_display_mode(kFrameWidth, kFrameHeight, depths[mode])) {
            display_mode = mode;
            return 0;
        }
    }
    return kFailed;
}

}  // namespace

void release_display(platform::Platform& platform) {
    platform.display().release_display();
}

// The display is released before the message box is shown, and the window is destroyed only after
// the box is dismissed.
int32_t display_failure(platform::Platform& platform, int32_t code, const char* message) {
    release_display(platform);
    platform.display().message_box(kCaption, message);
    platform.display().destroy_window();
    return code;
}

int32_t setup_display(Engine& engine, platform::Platform& platform, int32_t preferred_depth) {
    // Without a window there is nothing to show a message box in, so the failure is silent.
    if (!platform.display().create_window()) return kFailed;
    if (!platform.display().create_display()) {
        return display_failure(platform, kFailed, "DirectDrawCreate FAILED");
    }
    if (!platform.display().set_exclusive()) {
        return display_failure(platform, kFailed, "SetCooperativeLevel FAILED");
    }
    if (choose_display_mode(platform, preferred_depth, engine.display_mode) != 0) {
        return display_failure(platform, kFailed, "SetDisplayMode FAILED");
    }
    if (!platform.display().create_surfaces()) {
        return display_failure(platform, kFailed, "CreateSurface FAILED");
    }
    if (!platform.display().attach_back_buffer()) {
        return display_failure(platform, kFailed, "GetAttachedSurface FAILED");
    }
    int32_t pitch = 0;
    if (!platform.display().surface_pitch(pitch)) {
        return display_failure(platform, kFailed, "GetSurfaceDesc FAILED");
    }
    // The pitch is kept for present_frame and the overlay, because rows may be padded past 640
    // pixels.
    engine.surface_pitch = pitch;
    if (!platform.clock().set_timer(platform::kFrameTimerId, kFramePeriodMs)) {
        return display_failure(platform, kFailed, "SetTimer for FPS FAILED");
    }
    platform.input().hide_cursor();
    return 0;
}

void run_frame(Engine& engine, platform::Platform& platform) {
    uint8_t* pixels = nullptr;
    // A failed lock skips the whole frame, and unlock is not called.
    if (!platform.display().lock(pixels)) return;
    // A lock that succeeds but gives no pixels still gets unlocked.
    if (pixels) {
        frame_tick(engine, pixels, engine.display_mode);
        // Over the presented picture only: the frame buffer stays clean.
        if (engine.live.overlay_visible) {
            draw_overlay(engine, {pixels, engine.surface_pitch, engine.display_mode});
        }
        const ShownPicture shown{engine.frame_buffer.data(), pixels, engine.surface_pitch,
                                 engine.display_mode, engine.live.overlay_visible};
        // Features see the finished picture, with the overlay drawn if it is visible.
        for (FeatureRun* feature : engine.features) feature->present(platform.display(), shown);
    }
    platform.display().unlock();
}

void flip_display(platform::Platform& platform) {
    platform::FlipResult result = platform.display().flip();
    if (result == platform::FlipResult::SurfaceLost) {
        // Restored or not, this frame is not flipped again; the next timer
        // message tries anew.
        platform.display().restore();
        return;
    }
    while (result == platform::FlipResult::StillDrawing) result = platform.display().flip();
}

}  // namespace quild
