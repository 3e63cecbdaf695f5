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

// Loaded by "quild_doc": the colour photograph of the torn strips, 640 x 480.
const Image& doc_photo_image();
// Loaded by "quild_credits": the grey alternative main picture, 640 x 480.
const Image& credits_alt_image();

// Read by "quild_up" and "quild_end"; each is defined in its owner's file.
// Loaded by "quild_headrot": the grey cover texture, 640 wide, at least 543 rows.
const Image& headrot_cover_image();
// Loaded by "quild_tower": the grey burn order map, 640 x 480.
const Image& tower_rellg_image();
// Loaded by "quild_fface": the grey face strips, 640 x 1752 (index 0 or 1).
const Image& fface_strip_image(int index);

}  // namespace quild
