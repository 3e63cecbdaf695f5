// A decoded clip frame into the 640 x 480 frame, as the clip's fit says, by
// libswscale with fixed flags that make it bit-exact: the same build draws
// the same pixels on every machine. Colours follow the frame's own matrix
// and range (BT.601 when it names none), as ffmpeg's scale filter does, so a
// frame equals `ffmpeg -vf scale=W:H:flags=...` of it (clip_sws_flag_names).
#pragma once

#include <cstdint>
#include <vector>

#include "core/clip_fit.h"

struct AVFrame;
struct SwsContext;

namespace quild::media {

// The picture scaled to `width` x `height`, its top left at (x, y) of the
// frame: inside it for fit (black bars around), outside for fill (the
// overhang cut off evenly), (0, 0) and 640 x 480 for stretch.
struct ClipGeometry {
    int32_t width = 0;
    int32_t height = 0;
    int32_t x = 0;
    int32_t y = 0;
};
// For a picture `width` x `height` whose pixels are sar_num:sar_den wide
// (0:0 or 0:1 for square).
ClipGeometry clip_geometry(int32_t width, int32_t height, int32_t sar_num, int32_t sar_den,
                           ClipFit fit);

// libswscale's flags for clips, and their names as ffmpeg's scale filter
// takes them.
int clip_sws_flags();
const char* clip_sws_flag_names();

class ClipScaler {
  public:
    ClipScaler() = default;
    ~ClipScaler();
    ClipScaler(const ClipScaler&) = delete;
    ClipScaler& operator=(const ClipScaler&) = delete;

    // Draws `frame` into `target` (640 x 480, 640 pixels a row). False, with
    // the target black, when libswscale cannot convert its pixel format.
    bool draw(const AVFrame& frame, ClipFit fit, uint32_t* target);

  private:
    SwsContext* sws_ = nullptr;
    std::vector<uint32_t> wide_;  // fill: the scaled picture before its cut
};

}  // namespace quild::media
