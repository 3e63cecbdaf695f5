#include "platform/sdl/sdl_display.h"

#include <algorithm>
#include <cstdio>

#include "platform/sdl/window_rect.h"

namespace quild::platform {

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr const char* kTitle = "ORVANE QUILD";
// How long a window manager gets to carry out a full-screen request.
constexpr uint32_t kCoverTimeoutMs = 500;

uint32_t texture_format(int32_t bits) {
    switch (bits) {
        case 32:
            return SDL_PIXELFORMAT_ARGB8888;
        case 24:
            return SDL_PIXELFORMAT_BGR24;
        case 16:
            return SDL_PIXELFORMAT_RGB565;
        default:
            return SDL_PIXELFORMAT_UNKNOWN;
    }
}

}  // namespace

SdlDisplay::~SdlDisplay() {
    release_display();
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    window_ = nullptr;
    if (video_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_TIMER | SDL_INIT_EVENTS);
}

bool SdlDisplay::create_window() {
    // Closing the last window must not end the program by itself: the shell
    // decides (full screen swallows the close request, a window is destroyed).
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_TIMER | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "quild: cannot start SDL video: %s\n", SDL_GetError());
        return false;
    }
    video_ = true;
    if (outputs_.wanted()) return outputs_.open();
    const int displays = SDL_GetNumVideoDisplays();
    if (options_.display < 0 || options_.display >= displays) {
        std::fprintf(stderr,
                     "quild: there is no display %d: this machine has %d, numbered from 0\n",
                     options_.display, displays);
        return false;
    }

    int width = kWidth;
    int height = kHeight;
    uint32_t flags = SDL_WINDOW_SHOWN;
    if (options_.window) {
        // Scale by the largest whole factor that still fits the usable desktop.
        SDL_Rect usable{};
        if (SDL_GetDisplayUsableBounds(options_.display, &usable) == 0) {
            const int scale = std::max(1, std::min(usable.w / kWidth, usable.h / kHeight));
            width *= scale;
            height *= scale;
        }
        flags |= SDL_WINDOW_RESIZABLE;
    } else {
        flags |= SDL_WINDOW_FULLSCREEN;
    }
    const int centred = static_cast<int>(SDL_WINDOWPOS_CENTERED_DISPLAY(options_.display));
    window_ = SDL_CreateWindow(kTitle, centred, centred, width, height, flags);
    if (window_ == nullptr) {
        std::fprintf(stderr, "quild: cannot create the window: %s\n", SDL_GetError());
        return false;
    }
    SDL_RaiseWindow(window_);
    return true;
}

bool SdlDisplay::create_display() {
    if (outputs_.wanted()) return outputs_.count() > 0;
    if (window_ == nullptr) return false;
    renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    return renderer_ != nullptr;
}

bool SdlDisplay::set_exclusive() {
    if (outputs_.wanted()) return true;
    if (window_ == nullptr) return false;
    SDL_SetWindowGrab(window_, options_.window ? SDL_FALSE : SDL_TRUE);
    return true;
}

bool SdlDisplay::set_display_mode(int32_t width, int32_t height, int32_t bits) {
    if (width != kWidth || height != kHeight) return false;
    if (texture_format(bits) == SDL_PIXELFORMAT_UNKNOWN) return false;
    if (outputs_.wanted()) {
        // The picture stays in memory; the outputs show what the shell draws from it.
        bits_ = bits;
        memory_pitch_ = kWidth * (bits / 8);
        memory_.assign(size_t(memory_pitch_) * kHeight, 0);
        return true;
    }
    if (renderer_ == nullptr) return false;
    if (!options_.window && !covered_) {
        cover_screen();
        covered_ = true;
        // One black frame at the new size: some GL drivers take a window's
        // new size only at a buffer swap, and the next frame (the start-up
        // image) may stay up for seconds.
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        SDL_RenderPresent(renderer_);
    }
    const int32_t previous = bits_;
    bits_ = bits;
    if (!create_texture()) {
        bits_ = previous;
        return false;
    }
    return true;
}

void SdlDisplay::cover_screen() {
    // First the screen's mode closest to 640 x 480 (a larger one is fine:
    // the picture is scaled), if it takes: the window must then cover the
    // screen in that mode.
    const int display = options_.display;
    // Without a window manager the answer is known at once.
    const uint32_t timeout = window_manager_running(window_) ? kCoverTimeoutMs : 0;
    SDL_DisplayMode want{};
    want.w = kWidth;
    want.h = kHeight;
    SDL_DisplayMode closest{};
    SDL_Rect bounds{};
    if (SDL_GetClosestDisplayMode(display, &want, &closest) != nullptr &&
        SDL_SetWindowDisplayMode(window_, &closest) == 0 &&
        SDL_GetDisplayBounds(display, &bounds) == 0 && bounds.w == closest.w &&
        bounds.h == closest.h && wait_until_covers(window_, bounds, timeout)) {
        return;
    }
    // Then the desktop as it is, without a mode switch.
    SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
    if (SDL_GetDisplayBounds(display, &bounds) != 0) return;
    if (wait_until_covers(window_, bounds, timeout)) return;
    // No window manager carried the request out: a borderless window laid
    // over the whole screen is the same to the viewer.
    SDL_SetWindowFullscreen(window_, 0);
    SDL_SetWindowBordered(window_, SDL_FALSE);
    SDL_SetWindowPosition(window_, bounds.x, bounds.y);
    SDL_SetWindowSize(window_, bounds.w, bounds.h);
    SDL_RaiseWindow(window_);
    SDL_SetWindowInputFocus(window_);
    if (!wait_until_covers(window_, bounds, kCoverTimeoutMs)) {
        const WindowRect real = window_screen_rect(window_);
        std::fprintf(stderr, "quild: warning: the window covers %dx%d of the %dx%d screen\n",
                     real.rect.w, real.rect.h, bounds.w, bounds.h);
    }
}

ScreenRect SdlDisplay::picture_rect(int32_t width, int32_t height) const {
    return letterbox(width, height, kWidth, kHeight, options_.scale);
}

PicturePoint SdlDisplay::picture_point(int32_t x, int32_t y) const {
    int width = 0;
    int height = 0;
    if (window_ != nullptr) SDL_GetWindowSize(window_, &width, &height);
    return screen_to_picture(picture_rect(width, height), kWidth, kHeight, x, y);
}

bool SdlDisplay::create_texture() {
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    texture_ = SDL_CreateTexture(renderer_, texture_format(bits_), SDL_TEXTUREACCESS_STREAMING,
                                 kWidth, kHeight);
    if (texture_ == nullptr) return false;
    // The fourth byte of a 32-bit pixel is not alpha: never blend. Scaled
    // up, every pixel stays a hard-edged block.
    SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);
    SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
    return true;
}

bool SdlDisplay::create_surfaces() {
    if (outputs_.wanted()) return !memory_.empty();
    return texture_ != nullptr || create_texture();
}

bool SdlDisplay::attach_back_buffer() {
    if (outputs_.wanted()) return !memory_.empty();
    return texture_ != nullptr;
}

bool SdlDisplay::surface_pitch(int32_t& pitch) {
    if (outputs_.wanted()) {
        pitch = memory_pitch_;
        return !memory_.empty();
    }
    if (texture_ == nullptr) return false;
    void* pixels = nullptr;
    int texture_pitch = 0;
    if (SDL_LockTexture(texture_, nullptr, &pixels, &texture_pitch) != 0) return false;
    SDL_UnlockTexture(texture_);
    pitch = texture_pitch;
    return true;
}

bool SdlDisplay::lock(uint8_t*& pixels) {
    pixels = nullptr;
    if (outputs_.wanted()) {
        if (memory_.empty() || lost_) return false;
        pixels = memory_.data();
        return true;
    }
    if (texture_ == nullptr || lost_ || locked_) return false;
    void* address = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture_, nullptr, &address, &pitch) != 0) return false;
    locked_ = true;
    pixels = static_cast<uint8_t*>(address);
    return true;
}

void SdlDisplay::unlock() {
    if (texture_ != nullptr && locked_) SDL_UnlockTexture(texture_);
    locked_ = false;
}

FlipResult SdlDisplay::flip() {
    if (outputs_.wanted()) {
        if (lost_ || !outputs_.present()) {
            lost_ = true;
            return FlipResult::SurfaceLost;
        }
        return FlipResult::Ok;
    }
    if (renderer_ == nullptr || texture_ == nullptr || lost_) return FlipResult::SurfaceLost;
    int width = 0;
    int height = 0;
    if (SDL_GetRendererOutputSize(renderer_, &width, &height) != 0) {
        lost_ = true;
        return FlipResult::SurfaceLost;
    }
    // The picture where it goes, black bars around it.
    const ScreenRect place = picture_rect(width, height);
    const SDL_Rect target{place.x, place.y, place.w, place.h};
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    if (SDL_RenderClear(renderer_) != 0 ||
        SDL_RenderCopy(renderer_, texture_, nullptr, &target) != 0) {
        lost_ = true;
        return FlipResult::SurfaceLost;
    }
    SDL_RenderPresent(renderer_);
    return FlipResult::Ok;
}

bool SdlDisplay::restore() {
    if (outputs_.wanted()) {
        lost_ = !outputs_.restore();
        return !lost_;
    }
    if (window_ == nullptr || bits_ == 0) return false;
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    texture_ = nullptr;
    locked_ = false;
    if (renderer_ == nullptr) return false;
    if (!create_texture()) {
        // The device itself is gone: build a new renderer, then the texture.
        SDL_DestroyRenderer(renderer_);
        renderer_ = nullptr;
        if (!create_display() || !create_texture()) return false;
    }
    lost_ = false;
    return true;
}

void SdlDisplay::release_display() {
    if (texture_ != nullptr) {
        if (locked_) SDL_UnlockTexture(texture_);
        SDL_DestroyTexture(texture_);
    }
    texture_ = nullptr;
    locked_ = false;
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    renderer_ = nullptr;
}

void SdlDisplay::destroy_window() {
    release_display();
    if (outputs_.wanted() && outputs_.count() > 0) {
        outputs_.close();
        destroyed_ = true;
    }
    if (window_ != nullptr) {
        SDL_DestroyWindow(window_);
        window_ = nullptr;
        destroyed_ = true;
    }
}

bool SdlDisplay::take_destroyed() {
    const bool was = destroyed_;
    destroyed_ = false;
    return was;
}

void SdlDisplay::message_box(const char* caption, const char* text) {
    std::fprintf(stderr, "quild: %s\n", text);
    if (options_.message_boxes) {
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption, text,
                                 window_ != nullptr ? window_ : outputs_.first_window());
    }
}

bool SdlDisplay::lock_output(int32_t index, OutputPicture& picture) {
    return !lost_ && outputs_.lock(index, picture);
}

void SdlDisplay::unlock_output(int32_t index) {
    outputs_.unlock(index);
}

bool SdlDisplay::read_presented(std::vector<uint32_t>& pixels) {
    if (renderer_ == nullptr || texture_ == nullptr || locked_) return false;
    // Copy the back buffer into a 640 x 480 render target and read that: the
    // same conversion the window gets, without the window's scaling.
    SDL_Texture* target = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                            SDL_TEXTUREACCESS_TARGET, kWidth, kHeight);
    if (target == nullptr) return false;
    pixels.assign(static_cast<size_t>(kWidth) * kHeight, 0);
    bool ok = SDL_SetRenderTarget(renderer_, target) == 0 &&
              SDL_RenderCopy(renderer_, texture_, nullptr, nullptr) == 0 &&
              SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(),
                                   kWidth * 4) == 0;
    SDL_SetRenderTarget(renderer_, nullptr);
    SDL_DestroyTexture(target);
    for (uint32_t& p : pixels) p &= 0x00FFFFFFu;
    return ok;
}

}  // namespace quild::platform
