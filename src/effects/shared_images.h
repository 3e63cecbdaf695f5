// Images that one effect loads at start-up and other effects read.
//
// Each is loaded by its owner's message 0 with a checked kind and size and is
// empty until then; the effects table loads the owners first.
#pragma once

#include "resources/image.h"

namespace quild {

// Loaded by "quild": grey, 7490 wide, at least 256 rows.
const Image& wave_image();
// Loaded by "quild_tv": the colour face photograph, 640 x 480.
const Image& tv_face_image();
// Loaded by "quild_tv": the grey snow strip, 640 x 1920.
const Image& tv_snow_image();

}  // namespace quild
