// SDL keyboard and mouse: SDL events into key and mouse messages, and the
// pointer hidden over the picture.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "platform/input.h"
#include "platform/message.h"
#include "platform/sdl/sdl_display.h"

namespace quild::platform {

// Windows-style key codes (input.h): Escape 0x1B, letters as upper case,
// digits and space as themselves, the keys named there by their code; other
// keys 0. Letters and punctuation follow the keyboard layout, digits with
// Shift keep their digit.
uint32_t key_code(SDL_Keycode sym);

class SdlInput final : public Input {
  public:
    explicit SdlInput(const SdlDisplay& display) : display_(display) {}

    void hide_cursor() override;

    // Fills `msg` from a key or mouse event; false for any other event.
    bool translate(const SDL_Event& event, Message& msg);

  private:
    // The pointer at (x, y) of SDL window `window_id` into the message.
    void place(uint32_t window_id, int32_t x, int32_t y, Message& msg) const;

    const SdlDisplay& display_;
    uint32_t buttons_ = 0;  // mouse buttons held (kButton... bits)
};

}  // namespace quild::platform
