// Presented frames as PNG files, for a headless run with --dump.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/headless/frame_sink.h"

namespace quild::media {

// Writes every `every`-th frame (0, K, 2K, ...) as DIR/frame_NNNNNN.png (RGB).
std::unique_ptr<platform::FrameSink> make_png_sink(const std::string& directory,
                                                   uint32_t every = 1);

}  // namespace quild::media
