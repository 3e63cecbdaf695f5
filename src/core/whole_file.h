// A file's bytes in one piece: scores, controller maps, snapshots, members of
// a loose folder. Reads by 64 KiB chunks, so it needs no size up front and
// works on pipes and /proc files too.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quild {

// Reads the file at `path` into `bytes` (replacing what was there); false
// when it cannot be opened or read, with `bytes` then holding what was read.
bool read_whole_file(const std::string& path, std::vector<uint8_t>& bytes);
// The same for text: the file's bytes as they are, no line-end conversion.
bool read_whole_file(const std::string& path, std::string& text);

}  // namespace quild
