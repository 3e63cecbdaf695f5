// The output a run names on its command line (--output NAME, --output-test
// NAME) in an outputs file on disk, for every part of a run that needs it:
// the outputs feature that draws it, and whatever takes its picture on
// (--pipewire publishes it at its size, so it needs the size before the
// display opens).
//
// Problems come as lines for the user, each saying what to do: the file
// cannot be read, the file's own problems ("FILE:LINE: ..."), no output of
// that name (with the names it has), an output whose size only its monitor
// knows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "output/output_spec.h"

namespace quild::output {

// Reads the outputs file at `path` into `file` (and its text into `text`).
// False with the lines that say what is wrong.
bool read_outputs_file(const std::string& path, std::string& text, OutputsFile& file,
                       std::vector<std::string>& problems);

// "a, b, c": the names of the file's outputs, for messages.
std::string output_names(const OutputsFile& file);

// The output called `name` by `option` ("--output"), or -1: -1 with a
// problem when there is none of that name (the file at `path`), -1 without
// one when `name` is empty.
int32_t named_output(const OutputsFile& file, const std::string& option, const std::string& name,
                     const std::string& path, std::vector<std::string>& problems);

// The size of `outspec`'s picture away from a monitor (drawn off screen,
// published): the size the file gives it. False with a problem saying what
// to add when it is full screen at its monitor's own size, which only the
// monitor knows.
bool own_size(const OutputSpec& outspec, const std::string& option, int32_t& width, int32_t& height,
              std::vector<std::string>& problems);

// All of the above at once: reads the file at `path`, finds `name` in it and
// gives its own size. False with the problems.
bool named_output_size(const std::string& path, const std::string& option, const std::string& name,
                       int32_t& width, int32_t& height, std::vector<std::string>& problems);

}  // namespace quild::output
