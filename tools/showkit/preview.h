// PNG previews of painted members, for looking at the pictures by eye.
#pragma once

#include <string>

#include "resources/image.h"

namespace showkit {

// Writes the image (grey or colour) as a PNG; tall images are cut to their
// first `max_rows` rows. False on failure.
bool write_png(const std::string& path, const quild::Image& image, int max_rows = 2000);

}  // namespace showkit
