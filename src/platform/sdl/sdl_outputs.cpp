/*
 * Keeps one SDL window, renderer and texture per asked output, all held in outputs_. open builds
 * them through open_one, in the order the outputs were asked. lock and unlock hand the shell one
 * texture's pixels, present copies every texture to its window, and restore rebuilds after a loss.
 */
#include "platform/sdl/sdl_outputs.h"

#include <cstdio>
#include <string>

#include "platform/sdl/window_rect.h"

namespace quild::platform {

namespace {

constexpr const char* kTitle = "ORVANE QUILD";
// How long a window manager gets to carry out a full-screen request.
constexpr uint32_t kCoverTimeoutMs = 500;

}  // namespace

bool SdlOutputs::open() {
    // Reopening first closes what is open, so outputs are never doubled.
    close();
    const int displays = SDL_GetNumVideoDisplays();
    for (const OutputWindow& asked : asked_) {
        if (asked.display < 0 || asked.display >= displays) {
            std::fprintf(stderr,
                         "quild: output %s is on monitor %d, but this machine has %d, numbered "
                         "from 0\n",
                         asked.name.c_str(), asked.display, displays);
            return false;
        }
        // The first output that fails stops the loop. Those opened before it stay open until close
        // or the destructor.
        if (!open_one(asked)) return false;
    }
    return true;
}

bool SdlOutputs::open_one(const OutputWindow& asked) {
    Output output;
    output.asked = asked;
    SDL_Rect bounds{};
    if (SDL_GetDisplayBounds(asked.display, &bounds) != 0) {
        std::fprintf(stderr, "quild: output %s: monitor %d: %s\n", asked.name.c_str(),
                     asked.display, SDL_GetError());
        return false;
    }
    // Only a positive width and height together give the picture's size. Otherwise it takes the
    // monitor's, so 0 x 1080 gives the full monitor.
    const bool sized = asked.width > 0 && asked.height > 0;
    output.width = sized ? asked.width : bounds.w;
    output.height = sized ? asked.height : bounds.h;
    const std::string title = std::string(kTitle) + ": " + asked.name;
    const int centred = static_cast<int>(SDL_WINDOWPOS_CENTERED_DISPLAY(asked.display));
    const uint32_t flags = SDL_WINDOW_SHOWN | (asked.fullscreen ? SDL_WINDOW_BORDERLESS
                                                                 : SDL_WINDOW_RESIZABLE);
    // A full-screen output opens borderless, exactly over the monitor's bounds. A windowed one
    // opens resizable, centred on its monitor, at the picture's size.
    output.window = asked.fullscreen
                        ? SDL_CreateWindow(title.c_str(), bounds.x, bounds.y, bounds.w, bounds.h, flags)
                        : SDL_CreateWindow(title.c_str(), centred, centred, output.width,
                                           output.height, flags);
    if (output.window == nullptr) {
        std::fprintf(stderr, "quild: cannot open the window of output %s: %s\n",
                     asked.name.c_str(), SDL_GetError());
        return false;
    }
    // When the first choice of renderer fails, the software renderer is tried.
    output.renderer = SDL_CreateRenderer(output.window, -1, 0);
    if (output.renderer == nullptr)
        output.renderer = SDL_CreateRenderer(output.window, -1, SDL_RENDERER_SOFTWARE);
    if (output.renderer == nullptr || !make_texture(output)) {
        std::fprintf(stderr, "quild: cannot draw on the window of output %s: %s\n",
                     asked.name.c_str(), SDL_GetError());
        if (output.renderer != nullptr) SDL_DestroyRenderer(output.renderer);
        SDL_DestroyWindow(output.window);
        return false;
    }
    if (asked.fullscreen) {
        cover(output, bounds);
        // A given size that differs from the monitor, say 1280 x 720 on 1920 x 1080, is stretched
        // and warned about.
        if (sized && (bounds.w != output.width || bounds.h != output.height))
            std::fprintf(stderr,
                         "quild: warning: output %s is drawn at %dx%d and scaled to monitor %d "
                         "(%dx%d)\n",
                         asked.name.c_str(), output.width, output.height, asked.display, bounds.w,
                         bounds.h);
    }
    outputs_.push_back(output);
    return true;
}

void SdlOutputs::cover(Output& output, const SDL_Rect& bounds) {
    // Without a window manager the borderless window already lies over the
    // monitor; with one, it is asked to make it full screen there.
    if (!window_manager_running(output.window)) {
        SDL_SetWindowPosition(output.window, bounds.x, bounds.y);
        SDL_SetWindowSize(output.window, bounds.w, bounds.h);
        // A window that still does not match the bounds after kCoverTimeoutMs only earns a
        // warning, and the output stays open.
        if (!wait_until_covers(output.window, bounds, kCoverTimeoutMs))
            std::fprintf(stderr, "quild: warning: output %s does not cover monitor %d\n",
                         output.asked.name.c_str(), output.asked.display);
        return;
    }
    // With a window manager, the desktop full-screen mode is asked for, which keeps the monitor's
    // resolution.
    SDL_SetWindowFullscreen(output.window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    if (!wait_until_covers(output.window, bounds, kCoverTimeoutMs))
        std::fprintf(stderr, "quild: warning: output %s does not cover monitor %d\n",
                     output.asked.name.c_str(), output.asked.display);
}

bool SdlOutputs::make_texture(Output& output) {
    // An existing texture is destroyed first, so restore can call this again on the same output.
    if (output.texture != nullptr) SDL_DestroyTexture(output.texture);
    output.texture = SDL_CreateTexture(output.renderer, SDL_PIXELFORMAT_ARGB8888,
                                       SDL_TEXTUREACCESS_STREAMING, output.width, output.height);
    if (output.texture == nullptr) return false;
    // The fourth byte is not alpha.
    SDL_SetTextureBlendMode(output.texture, SDL_BLENDMODE_NONE);
    // Linear sampling smooths the stretch from picture size to window size.
    SDL_SetTextureScaleMode(output.texture, SDL_ScaleModeLinear);
    return true;
}

void SdlOutputs::close() {
    for (Output& output : outputs_) {
        if (output.texture != nullptr) {
            // A texture that is still locked is unlocked before it is destroyed.
            if (output.locked) SDL_UnlockTexture(output.texture);
            SDL_DestroyTexture(output.texture);
        }
        if (output.renderer != nullptr) SDL_DestroyRenderer(output.renderer);
        if (output.window != nullptr) SDL_DestroyWindow(output.window);
    }
    outputs_.clear();
}

bool SdlOutputs::lock(int32_t index, OutputPicture& picture) {
    if (index < 0 || index >= count()) return false;
    Output& output = outputs_[size_t(index)];
    // A second lock of the same output fails until unlock.
    if (output.texture == nullptr || output.locked) return false;
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(output.texture, nullptr, &pixels, &pitch) != 0) return false;
    output.locked = true;
    picture.pixels = static_cast<uint32_t*>(pixels);
    picture.width = output.width;
    picture.height = output.height;
    // SDL gives the pitch in bytes, but the picture counts 4-byte pixels, so 7680 bytes give 1920.
    picture.pitch = pitch / 4;
    return true;
}

void SdlOutputs::unlock(int32_t index) {
    if (index < 0 || index >= count()) return;
    Output& output = outputs_[size_t(index)];
    if (output.locked) SDL_UnlockTexture(output.texture);
    output.locked = false;
}

bool SdlOutputs::present() {
    bool ok = true;
    for (Output& output : outputs_) {
        // A failing output does not stop the others from being shown, and the result reports any
        // failure.
        if (output.texture == nullptr ||
            SDL_RenderCopy(output.renderer, output.texture, nullptr, nullptr) != 0) {
            ok = false;
            continue;
        }
        SDL_RenderPresent(output.renderer);
    }
    return ok;
}

bool SdlOutputs::restore() {
    for (Output& output : outputs_) {
        // Locks are forgotten, since the textures are made anew.
        output.locked = false;
        if (make_texture(output)) continue;
        // If a new texture cannot be made, the renderer is rebuilt. Destroying the renderer also
        // frees its textures, which is why the texture is set to null.
        SDL_DestroyRenderer(output.renderer);
        output.texture = nullptr;
        output.renderer = SDL_CreateRenderer(output.window, -1, 0);
        if (output.renderer == nullptr || !make_texture(output)) return false;
    }
    return true;
}

int32_t SdlOutputs::output_of(uint32_t window_id) const {
    for (size_t i = 0; i < outputs_.size(); ++i)
        if (SDL_GetWindowID(outputs_[i].window) == window_id) return int32_t(i);
    return -1;
}

void SdlOutputs::picture_point(int32_t index, int32_t& x, int32_t& y) const {
    if (index < 0 || index >= count()) return;
    const Output& output = outputs_[size_t(index)];
    int width = 0, height = 0;
    SDL_GetWindowSize(output.window, &width, &height);
    if (width <= 0 || height <= 0) return;
    // Window units scale to picture pixels through 64 bits, so large products do not overflow. For
    // example, a 1920-pixel picture in a 960-wide window maps x = 100 to 200.
    x = int32_t(int64_t(x) * output.width / width);
    y = int32_t(int64_t(y) * output.height / height);
}

bool SdlOutputs::closes_show(uint32_t window_id) const {
    const int32_t index = output_of(window_id);
    // Only a windowed output's window ends the show; a full-screen one or an unknown id does not.
    return index >= 0 && !outputs_[size_t(index)].asked.fullscreen;
}

}  // namespace quild::platform
