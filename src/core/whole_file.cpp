/*
 * Reads a file into a byte vector or a string through one template, appending 64 KiB chunks until
 * fread returns none.
 */
#include "core/whole_file.h"

#include <cstdio>

namespace quild {
namespace {

template <typename Bytes>
bool read_into(const std::string& path, Bytes& bytes) {
    bytes.clear();
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    char chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + n);
    // The loop ends on end of file and on error alike; ferror tells which, and the bytes read so
    // far stay.
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

}  // namespace

bool read_whole_file(const std::string& path, std::vector<uint8_t>& bytes) {
    return read_into(path, bytes);
}

bool read_whole_file(const std::string& path, std::string& text) {
    return read_into(path, text);
}

}  // namespace quild
