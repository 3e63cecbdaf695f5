// The seed writers of fuzz_seeds, one file per kind of input.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace quild::seeds {

using Bytes = std::vector<uint8_t>;

// Writes one seed file, <dir>/<name>; exits on failure.
inline void write_seed(const std::filesystem::path& dir, const std::string& name,
                       const Bytes& bytes) {
    std::filesystem::create_directories(dir);
    const std::filesystem::path path = dir / name;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
        std::fprintf(stderr, "fuzz_seeds: cannot write %s\n", path.c_str());
        std::exit(1);
    }
    std::fclose(f);
}

// OSC datagrams: each address with its type tags, bundles, near misses.
void write_osc_seeds(const std::filesystem::path& dir);
// Controller maps and raw MIDI bytes for fuzz_controls, behind its mode byte.
void write_control_seeds(const std::filesystem::path& dir);
// Short sound files of every format the decoders read, each behind the
// soundtrack target's 4-byte header.
void write_sound_seeds(const std::filesystem::path& dir);
// Snapshot target inputs that need no show: raw and packed states that are cut short.
void write_snapshot_seeds(const std::filesystem::path& dir);
// The default show's state at several show times, in the snapshot target's
// short form; false when the show in `pack` does not load.
bool write_show_snapshots(const std::string& pack, const std::filesystem::path& dir);

}  // namespace quild::seeds
