// Reading an outputs file: one block per output, a line per setting.
//
//     output projector-left
//       display 1 fullscreen 1920x1080   # or: display 0 window 960x720
//       region 0 0 352 480               # the part of the 640 x 480 picture shown
//       corners 12 8  1900 0  1920 1080  0 1062
//       blend right 64 gamma 2.2         # soft edge: picture pixels, projector gamma
//       black 12                         # lift black outside the soft edges by 12 levels
//       sampling bilinear                # or nearest (the default)
//       overlay off                      # the performer's overlay on this output: on or off
//
// and, instead of corners, a mesh of COLS x ROWS points ("x y" each, row by
// row from the top, on the lines that follow it):
//
//       mesh 3 2
//         0 0     960 0     1920 0
//         0 1080  960 1080  1920 1080
//
// `#` starts a comment. Everything but `output` may be left out: an output
// is on monitor 0, full screen, shows the whole picture as large as it fits,
// sharp, without soft edges or overlay. What it accepts and refuses:
//
// - names of letters, digits, '-', '_' and '.', at most 31, each once;
// - window sizes of 16 to 8192 a side; a full screen size is the size of
//   the monitor the file is made for (a monitor of another size is drawn at
//   this size and scaled);
// - a region inside the picture; corners and mesh cells that go round a
//   convex shape clockwise from the top left (no fold, no twist); points
//   within 100,000 pixels of the output;
// - soft edges of at most the region's width or height (both sides of one
//   axis together too), gamma 0.5 to 5; black lift 0 to 128;
// - at most one full-screen output on a monitor, at most 16 outputs.
//
// Each refusal is a line "FILE:LINE: what is wrong", and the file as a
// whole is refused when there is one.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "output/output_spec.h"

namespace quild::output {

// Reads `text` (of the file `file_name`, for the messages) into `out`. False
// with one line per problem in `problems`.
bool read_outputs(std::string_view text, const std::string& file_name, OutputsFile& out,
                  std::vector<std::string>& problems);

// Checks one output's points as a move would leave them (corners or mesh):
// false with the reason when a corner or cell would fold or twist.
bool points_usable(const OutputSpec& outspec, std::string& reason);

}  // namespace quild::output
