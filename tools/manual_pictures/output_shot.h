// The picture of an output (--outputs) for the manual: a frame warped onto
// the output's own picture as the run shows it on that output.
#pragma once

#include <cstdint>
#include <string>

#include "resources/image.h"

namespace manual {

// The picture that the single output of `outputs_text` shows of `frame`
// (640 x 480), or of its grid test card with `test_card`. An empty image
// (with a line on stderr) when the text is not a good outputs file.
quild::Image output_picture(const uint32_t* frame, const std::string& outputs_text, bool test_card);

}  // namespace manual
