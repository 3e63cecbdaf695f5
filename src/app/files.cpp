/*
 * Reads a file whole in 64 KiB chunks, clearing `bytes` first so a failed open leaves it empty.
 */
#include "app/files.h"

#include <cstdio>

namespace quild::app {

bool read_whole_file(const std::string& path, std::vector<uint8_t>& bytes) {
    bytes.clear();
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    uint8_t chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + n);
    // A read error after some chunks still returns false, though `bytes` keeps what was read.
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

}  // namespace quild::app
