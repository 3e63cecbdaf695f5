// Where the headless display sends every presented frame.
//
// A sink is called once per flip with the back buffer as the shell left it:
// 480 rows of `pitch` bytes in the display's depth (mode 0: 32-bit B,G,R,x;
// mode 1: 24-bit B,G,R; mode 2: 16-bit 5-6-5 little-endian). Frame indexes
// count presented frames from 0.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quild::platform {

class FrameSink {
  public:
    virtual ~FrameSink() = default;
    // False when the sink cannot take more frames (a write failed); the
    // headless display then ends the message loop.
    virtual bool frame(const uint8_t* pixels, int32_t pitch, int32_t display_mode,
                       uint64_t frame_index) = 0;
    // Instead of `frame`, when the display sends an output's picture (see
    // BackendSettings::sink_output): `width` x `height` pixels 0x00RRGGBB,
    // `pitch` pixels a row. By default a picture of 640 x 480 goes to
    // `frame` as a 32-bit surface, and a sink that takes no other size says
    // so on stderr and refuses it.
    virtual bool picture(const uint32_t* pixels, int32_t width, int32_t height, int32_t pitch,
                         uint64_t frame_index);
};

// Decodes one row of a surface in `display_mode` into 640 RGB byte triples.
void surface_row_to_rgb(const uint8_t* row, int32_t display_mode, uint8_t* rgb_out);

// FNV-1a 64 over the 640 visible pixels of each row (padding excluded).
uint64_t surface_hash(const uint8_t* pixels, int32_t pitch, int32_t display_mode);
// The same over a picture of any size (640 x 480 gives the surface's hash).
uint64_t picture_hash(const uint32_t* pixels, int32_t width, int32_t height, int32_t pitch);

// Keeps the hash of every frame.
class HashSink : public FrameSink {
  public:
    bool frame(const uint8_t* pixels, int32_t pitch, int32_t display_mode,
               uint64_t frame_index) override;
    bool picture(const uint32_t* pixels, int32_t width, int32_t height, int32_t pitch,
                 uint64_t frame_index) override;
    const std::vector<uint64_t>& hashes() const { return hashes_; }

  private:
    std::vector<uint64_t> hashes_;
};

// Takes every frame and keeps nothing.
class NullSink : public FrameSink {
  public:
    bool frame(const uint8_t*, int32_t, int32_t, uint64_t) override { return true; }
    bool picture(const uint32_t*, int32_t, int32_t, int32_t, uint64_t) override { return true; }
};

}  // namespace quild::platform
