// The windows of an SDL display with outputs (platform/output_window.h):
// per output a window, its renderer and a streaming texture of the output's
// size (32 bits, bytes B, G, R, x), shown stretched over the whole window.
//
// A full-screen output covers its monitor: as the desktop's full screen
// where a window manager carries that out, otherwise (a kiosk without one)
// as a borderless window laid over the monitor, like the single display's
// full screen. Its picture is the monitor's size unless the output gives a
// size, which is then scaled to the monitor. A windowed output opens centred
// on its monitor at its size, and may be resized (the picture is scaled).
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

#include "platform/output_window.h"

namespace quild::platform {

class SdlOutputs {
  public:
    explicit SdlOutputs(std::vector<OutputWindow> asked) : asked_(std::move(asked)) {}
    ~SdlOutputs() { close(); }
    SdlOutputs(const SdlOutputs&) = delete;
    SdlOutputs& operator=(const SdlOutputs&) = delete;

    bool wanted() const { return !asked_.empty(); }
    int32_t count() const { return int32_t(outputs_.size()); }

    // Opens every output (SDL's video is up). False, with a line on stderr
    // naming the output and why, when one cannot open.
    bool open();
    void close();

    bool lock(int32_t index, OutputPicture& picture);
    void unlock(int32_t index);
    // Shows every output; false when a renderer has lost its device.
    bool present();
    // After a lost device: the textures (and, failing that, renderers) anew.
    bool restore();

    // The output whose window has this SDL id, or -1.
    int32_t output_of(uint32_t window_id) const;
    // A point of that window (in SDL's window units) in its picture's pixels.
    void picture_point(int32_t index, int32_t& x, int32_t& y) const;
    // Closing the window ends the show (a windowed output); full screen, the
    // request is ignored.
    bool closes_show(uint32_t window_id) const;
    // The first output's window, for message boxes.
    SDL_Window* first_window() const {
        return outputs_.empty() ? nullptr : outputs_.front().window;
    }

  private:
    struct Output {
        OutputWindow asked;
        SDL_Window* window = nullptr;
        SDL_Renderer* renderer = nullptr;
        SDL_Texture* texture = nullptr;
        int32_t width = 0;  // the picture's
        int32_t height = 0;
        bool locked = false;
    };

    bool open_one(const OutputWindow& asked);
    bool make_texture(Output& output);
    void cover(Output& output, const SDL_Rect& bounds);

    std::vector<OutputWindow> asked_;
    std::vector<Output> outputs_;
};

}  // namespace quild::platform
