#include "platform/sdl/sdl_display.h"

#include <algorithm>
#include <cstdio>

namespace quild::platform {

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr const char* kTitle = "ORVANE QUILD";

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

    int width = kWidth;
    int height = kHeight;
    uint32_t flags = SDL_WINDOW_SHOWN;
    if (options_.window) {
        // Scale by the largest whole factor that still fits the usable desktop.
        SDL_Rect usable{};
        if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
            const int scale = std::max(1, std::min(usable.w / kWidth, usable.h / kHeight));
            width *= scale;
            height *= scale;
        }
        flags |= SDL_WINDOW_RESIZABLE;
    } else {
        flags |= SDL_WINDOW_FULLSCREEN;
    }
    window_ = SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                               height, flags);
    if (window_ == nullptr) {
        std::fprintf(stderr, "quild: cannot create the window: %s\n", SDL_GetError());
        return false;
    }
    SDL_RaiseWindow(window_);
    return true;
}

bool SdlDisplay::create_display() {
    if (window_ == nullptr) return false;
    renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (renderer_ == nullptr) return false;
    // The picture keeps its 4:3 shape and is scaled to the window.
    SDL_RenderSetLogicalSize(renderer_, kWidth, kHeight);
    return true;
}

bool SdlDisplay::set_exclusive() {
    if (window_ == nullptr) return false;
    SDL_SetWindowGrab(window_, options_.window ? SDL_FALSE : SDL_TRUE);
    return true;
}

bool SdlDisplay::set_display_mode(int32_t width, int32_t height, int32_t bits) {
    if (renderer_ == nullptr || width != kWidth || height != kHeight) return false;
    if (texture_format(bits) == SDL_PIXELFORMAT_UNKNOWN) return false;
    if (!options_.window) {
        // Ask the screen for its mode closest to 640 x 480; a larger one is
        // fine, the renderer scales.
        SDL_DisplayMode want{};
        want.w = width;
        want.h = height;
        SDL_DisplayMode closest{};
        const int display = std::max(0, SDL_GetWindowDisplayIndex(window_));
        if (SDL_GetClosestDisplayMode(display, &want, &closest) != nullptr) {
            SDL_SetWindowDisplayMode(window_, &closest);
        }
    }
    const int32_t previous = bits_;
    bits_ = bits;
    if (!create_texture()) {
        bits_ = previous;
        return false;
    }
    return true;
}

bool SdlDisplay::create_texture() {
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    texture_ = SDL_CreateTexture(renderer_, texture_format(bits_), SDL_TEXTUREACCESS_STREAMING,
                                 kWidth, kHeight);
    if (texture_ == nullptr) return false;
    // The fourth byte of a 32-bit pixel is not alpha: never blend.
    SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);
    return true;
}

bool SdlDisplay::create_surfaces() {
    return texture_ != nullptr || create_texture();
}

bool SdlDisplay::attach_back_buffer() {
    return texture_ != nullptr;
}

bool SdlDisplay::surface_pitch(int32_t& pitch) {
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
    if (renderer_ == nullptr || texture_ == nullptr || lost_) return FlipResult::SurfaceLost;
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    if (SDL_RenderClear(renderer_) != 0 ||
        SDL_RenderCopy(renderer_, texture_, nullptr, nullptr) != 0) {
        lost_ = true;
        return FlipResult::SurfaceLost;
    }
    SDL_RenderPresent(renderer_);
    return FlipResult::Ok;
}

bool SdlDisplay::restore() {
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
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption, text, window_);
    }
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
