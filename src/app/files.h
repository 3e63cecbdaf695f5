// Whole files for the command line's tools (the checker, the web export).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quild::app {

// Reads the file at `path` into `bytes` (replacing what was there); false
// when it cannot be opened or read.
bool read_whole_file(const std::string& path, std::vector<uint8_t>& bytes);

}  // namespace quild::app
