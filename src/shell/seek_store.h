// Snapshots of a show's state on disk and in memory: compression, file
// layout, and the directory that belongs to one show on one build.
//
// A snapshot file is named by the show time and frame count it was taken at
// ("000062340-6235.snap"). It starts with a stamp (the show directory it
// belongs to, that time and that count), then the packed snapshot: a short
// header (magic, layout version, raw size) and the zstd-compressed state with
// a checksum of its content. Files are written under a temporary name and
// renamed, so a reader never sees half a snapshot; a file cut short or rotten
// on disk later is caught by the checks of `load_seek_point` and
// `unpack_snapshot`.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shell/seek.h"

namespace quild {

// The layout of a packed snapshot; part of the key of a show's snapshot folder.
inline constexpr uint32_t kSnapshotLayout = 2;

bool pack_snapshot(const std::vector<uint8_t>& raw, std::vector<uint8_t>& packed);
// False, with what is wrong in `why` when given, for a packed snapshot that is
// cut short, damaged (its checksum catches rot inside the compressed stream)
// or of another layout.
bool unpack_snapshot(const std::vector<uint8_t>& packed, std::vector<uint8_t>& raw,
                     std::string* why = nullptr);

// Writes `point.packed` into `directory`; sets point.file. False with `error`.
bool store_seek_point(const std::string& directory, SeekPoint& point, std::string& error);
// Reads point.packed from point.file. False, with what is wrong in `why`, when
// the file cannot be read or its stamp does not name this show directory and
// the point's show time and frame count.
bool load_seek_point(SeekPoint& point, std::string& why);
// Every snapshot file in `directory`, with packed left empty, by show time.
std::vector<SeekPoint> list_seek_points(const std::string& directory);

// 64-bit hash of a file's bytes and of its size; 0 when it cannot be read.
uint64_t file_fingerprint(const std::string& path);

}  // namespace quild
