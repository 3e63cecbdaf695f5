// The SDL display: one window (full screen by default) with a renderer and
// one streaming texture as the back buffer, in the pixel format of the chosen
// depth: 32 bits ARGB8888 (bytes B, G, R, x), 24 bits BGR24, 16 bits RGB565.
// Flipping copies the texture to the window and presents it, scaled with
// nearest-neighbour sampling into the letterbox the scale mode gives.
//
// Full screen covers the whole screen of the chosen display: with the
// display's mode closest to 640 x 480 when that switch takes, otherwise with
// the desktop as it is, and without a window manager to carry out either,
// with a borderless window laid over the screen.
//
// Asked for outputs, it opens their windows instead (sdl_outputs.h): the
// back buffer is then memory of the shell's, and a flip shows the outputs.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

#include "platform/display.h"
#include "platform/letterbox.h"
#include "platform/sdl/sdl_options.h"
#include "platform/sdl/sdl_outputs.h"

namespace quild::platform {

class SdlDisplay final : public Display {
  public:
    explicit SdlDisplay(const SdlOptions& options) : options_(options), outputs_(options.outputs) {}
    ~SdlDisplay() override;
    SdlDisplay(const SdlDisplay&) = delete;
    SdlDisplay& operator=(const SdlDisplay&) = delete;

    bool create_window() override;
    bool create_display() override;
    bool set_exclusive() override;
    bool set_display_mode(int32_t width, int32_t height, int32_t bits) override;
    bool create_surfaces() override;
    bool attach_back_buffer() override;
    bool surface_pitch(int32_t& pitch) override;
    bool lock(uint8_t*& pixels) override;
    void unlock() override;
    FlipResult flip() override;
    bool restore() override;
    void release_display() override;
    void destroy_window() override;
    void message_box(const char* caption, const char* text) override;
    int32_t output_count() const override { return outputs_.count(); }
    bool lock_output(int32_t index, OutputPicture& picture) override;
    void unlock_output(int32_t index) override;

    // ---- for the other SDL drivers
    bool video_started() const { return video_; }
    bool windowed() const { return options_.window; }
    // Closing the window with this SDL id ends the show (otherwise the
    // request goes to the shell, which ignores it full screen).
    bool closes_show(uint32_t window_id) const {
        return outputs_.wanted() ? outputs_.closes_show(window_id) : options_.window;
    }
    // With outputs: the output of the SDL window with this id (-1: none),
    // and a point of it in its picture's pixels.
    bool has_outputs() const { return outputs_.wanted(); }
    int32_t output_of(uint32_t window_id) const { return outputs_.output_of(window_id); }
    void output_point(int32_t index, int32_t& x, int32_t& y) const {
        outputs_.picture_point(index, x, y);
    }
    // The renderer lost its target or device: flips fail until a restore.
    void mark_lost() { lost_ = true; }
    // True once after destroy_window closed the window.
    bool take_destroyed();

    // The picture pixel under window point (x, y), the point given in the
    // units of SDL's mouse events; in the bars, the nearest edge pixel.
    PicturePoint picture_point(int32_t x, int32_t y) const;

    // The back buffer as the renderer converts it, 640 x 480 pixels 0x00RRGGBB.
    bool read_presented(std::vector<uint32_t>& pixels);

  private:
    bool create_texture();
    // Makes the full-screen window cover the display (see above).
    void cover_screen();
    // Where the picture goes in a window or screen of this size.
    ScreenRect picture_rect(int32_t width, int32_t height) const;

    SdlOptions options_;
    SdlOutputs outputs_;
    std::vector<uint8_t> memory_;  // the back buffer, with outputs
    int32_t memory_pitch_ = 0;
    bool video_ = false;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    int32_t bits_ = 0;
    bool locked_ = false;
    bool covered_ = false;    // full screen: the window was made to cover the screen
    bool lost_ = false;       // the renderer reported a lost target or device
    bool destroyed_ = false;  // a Destroy message is owed to the message loop
};

}  // namespace quild::platform
