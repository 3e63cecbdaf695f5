// Shared pieces of the fuzz targets: fuzz input as a pack member, a scratch
// file per process, and the generated show pack the engine targets run on.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "resources/pack.h"

namespace quild::fuzz {

// The input as an open member: its bytes through a memory stream, exactly as
// the decoders read a member of the pack. Closed by member_close.
inline MemberFile member_of(const uint8_t* data, size_t size) {
    static uint8_t none = 0;
    MemberFile m;
    // A zero-length memory stream cannot be opened: an empty member is one
    // byte of stream with nothing left to read.
    m.file = size ? fmemopen(const_cast<uint8_t*>(data), size, "rb") : fmemopen(&none, 1, "rb");
    m.remaining = m.file ? uint32_t(size) : 0;
    return m;
}

// One scratch file for this process, rewritten for every input: in TMPDIR, else
// in memory (/dev/shm) where there is one, so that a busy disk does not stall
// an input past its time limit. Its name ends in `suffix` (readers that look at
// the extension). It is removed when the process exits normally.
struct ScratchFile {
    std::string path;
    explicit ScratchFile(const char* stem, const std::string& suffix = "") {
        const char* env = std::getenv("TMPDIR");
        const std::string dir = env && *env                     ? env
                                : access("/dev/shm", W_OK) == 0 ? "/dev/shm"
                                                                : "/tmp";
        path = dir + "/" + stem + "_XXXXXX" + suffix;
        int fd = mkstemps(path.data(), int(suffix.size()));
        if (fd < 0) std::abort();
        close(fd);
    }
    ~ScratchFile() { unlink(path.c_str()); }
};

inline const std::string& scratch_path(const char* stem) {
    static const ScratchFile file(stem);
    return file.path;
}

inline void write_file(const std::string& path, const void* data, size_t size) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (size && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
}

// Writes a pack or aborts: the fuzz targets build only packs that must fit.
inline void write_pack(const std::string& path, const std::vector<PackMember>& members) {
    std::string error;
    if (!pack_write(path, members, &error)) {
        std::fprintf(stderr, "fuzz: cannot write %s: %s\n", path.c_str(), error.c_str());
        std::abort();
    }
}

// The default show's pack (showkit output): QUILD_FUZZ_SHOW, else
// <build>/fuzzing/show/quild.dat, which scripts/fuzz makes.
inline std::string show_pack_path() {
    const char* env = std::getenv("QUILD_FUZZ_SHOW");
    std::string path =
        env && *env ? env : std::string(QUILD_BINARY_DIR) + "/fuzzing/show/quild.dat";
    if (access(path.c_str(), R_OK) != 0) {
        std::fprintf(stderr,
                     "fuzz: no show pack at %s: run scripts/fuzz, or showkit --no-audio DIR and "
                     "set QUILD_FUZZ_SHOW=DIR/quild.dat\n",
                     path.c_str());
        std::exit(1);
    }
    return path;
}

}  // namespace quild::fuzz
