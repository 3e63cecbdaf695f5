// How a picture of another shape fills the 640 x 480 frame: a video clip's
// frames as the clip's `fit` parameter chooses.
#pragma once

#include <cstdint>

namespace quild {

enum class ClipFit : uint8_t {
    Fit = 0,      // as large as it fits, whole, with black bars
    Fill = 1,     // covers the frame, the overhang cut off evenly
    Stretch = 2,  // to 640 x 480, whatever its shape
};

}  // namespace quild
