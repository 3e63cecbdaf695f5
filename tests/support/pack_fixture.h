// Test helper: writes a data pack of given members to a unique temporary file.
//
//   quild::TempPack pack({{"QUILD\\RUN.TXT", quild::pack_bytes("EOF\n")}});
//   engine.pack.path = pack.path;      // removed again when `pack` goes away
//
// or, without the guard, write_temp_pack(members) and remove_temp_pack(path).
// A pack that cannot be written aborts the test program with a message.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "resources/image_encode.h"
#include "resources/pack.h"

namespace quild {

// The bytes of a text, for member contents.
inline std::vector<uint8_t> pack_bytes(std::string_view text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

// The members of the smallest show the probe effects play: `score`, a black
// colour table and a grey start-up image.
inline std::vector<PackMember> probe_show_members(std::string_view score) {
    Image splash;
    splash.kind = kImageGrey;
    splash.width = splash.height = 8;
    splash.grey.assign(64, 0x90);
    return {{"quild\\run.txt", pack_bytes(score)},
            {"coltab.dat", std::vector<uint8_t>(128 * 256)},
            {"quild\\splash\\head.tga", encode_tga(splash)}};
}

// A fresh, empty, uniquely named file in the temporary directory.
inline std::string make_temp_file(const char* stem = "quild_test") {
    const char* dir = std::getenv("TMPDIR");
    std::string path = std::string(dir && *dir ? dir : "/tmp") + "/" + stem + "_XXXXXX";
    int fd = mkstemp(path.data());
    if (fd < 0) {
        std::fprintf(stderr, "cannot create a temporary file %s\n", path.c_str());
        std::abort();
    }
    close(fd);
    return path;
}

// Writes a pack of `members` (in order) and returns its path.
inline std::string write_temp_pack(const std::vector<PackMember>& members) {
    std::string path = make_temp_file("quild_pack");
    std::string error;
    if (!pack_write(path, members, &error)) {
        std::fprintf(stderr, "cannot write test pack: %s\n", error.c_str());
        std::remove(path.c_str());
        std::abort();
    }
    return path;
}

inline void remove_temp_pack(const std::string& path) {
    std::remove(path.c_str());
}

// A temporary pack that is removed when the guard goes out of scope.
struct TempPack {
    std::string path;
    explicit TempPack(const std::vector<PackMember>& members) : path(write_temp_pack(members)) {}
    TempPack(const TempPack&) = delete;
    TempPack& operator=(const TempPack&) = delete;
    ~TempPack() { remove_temp_pack(path); }
};

}  // namespace quild
