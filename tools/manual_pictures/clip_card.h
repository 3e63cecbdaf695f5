// The clip the manual's clip pictures play: a 16:9 test card as a numbered
// picture sequence (card_00.tga ... card_09.tga, 640 x 360), drawn here so
// that the pictures need no encoder and come out the same on every machine.
#pragma once

#include <string>

namespace manual {

inline constexpr const char* kClipCard = "clip.card_%02d.tga";

// Writes the card's pictures into `dir` (the show's folder); false when one
// cannot be written.
bool write_clip_card(const std::string& dir);

}  // namespace manual
