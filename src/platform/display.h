// The display driver: a 640 x 480 picture at 32, 24 or 16 bits per pixel.
//
// The set-up steps follow the shell's order (window, display, exclusive use,
// mode, surfaces, back buffer, pitch); each returns false on failure and the
// shell shows its own message-box text for the step and ends the run. Steps a
// display has no use for succeed by default, so a memory or canvas display
// implements only what does work: the mode, the pitch, lock / unlock / flip
// and the window's end.
#pragma once

#include <cstdint>

#include "platform/output_window.h"

namespace quild::platform {

enum class FlipResult : uint8_t { Ok, SurfaceLost, StillDrawing };

class Display {
  public:
    virtual ~Display() = default;

    // ---- set-up, in the shell's order
    virtual bool create_window() { return true; }   // no message on failure
    virtual bool create_display() { return true; }  // "DirectDrawCreate FAILED"
    virtual bool set_exclusive() { return true; }   // "SetCooperativeLevel FAILED"
    // The shell asks 640 x 480 at its preferred depth, then 32, 24, 16.
    virtual bool set_display_mode(int32_t width, int32_t height, int32_t bits) = 0;
    virtual bool create_surfaces() { return true; }     // "CreateSurface FAILED"
    virtual bool attach_back_buffer() { return true; }  // "GetAttachedSurface FAILED"
    // Bytes from one row of the back buffer to the next.
    virtual bool surface_pitch(int32_t& pitch) = 0;  // "GetSurfaceDesc FAILED"

    // ---- per frame
    // Locks the back buffer; false when it cannot be locked. `pixels` may be null.
    virtual bool lock(uint8_t*& pixels) = 0;
    virtual void unlock() = 0;
    virtual FlipResult flip() = 0;
    // After a lost surface; the next frame tries again either way.
    virtual bool restore() { return true; }

    // ---- outputs (platform/output_window.h), when the backend was asked for
    // some: then the back buffer is the shell's own, shown nowhere, and each
    // flip shows every output's picture instead.
    virtual int32_t output_count() const { return 0; }
    // The picture of output `index` (from 0, in the order asked), to be
    // drawn whole: its size is known once the window is up. False when there
    // is none, or it cannot be drawn now.
    virtual bool lock_output(int32_t /*index*/, OutputPicture& /*picture*/) { return false; }
    virtual void unlock_output(int32_t /*index*/) {}

    // ---- the end
    virtual void release_display() {}
    // Closes the window; the message loop then delivers one Destroy message.
    virtual void destroy_window() = 0;
    // A set-up failure for the person at the machine. By default the text
    // goes to stderr as "caption: text".
    virtual void message_box(const char* caption, const char* text);
    // True once presented frames could not be delivered where they go (a
    // file or a pipe that failed): the run is then a failure. A screen never
    // fails this way.
    virtual bool output_failed() const { return false; }
};

}  // namespace quild::platform
