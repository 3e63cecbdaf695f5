// The quildpack sub-commands. Each returns the process exit status: 0 on
// success, 1 when the pack or the files are at fault. Messages go to stderr,
// listings and reports to stdout.
#pragma once

#include <string>

namespace quildpack {

// Packs every regular file under `dir` (sorted by relative path) into `out`;
// a member is named by its path relative to `dir` with '\' between parts.
int create_pack(const std::string& out, const std::string& dir);
// Prints "NAME<tab>OFFSET<tab>SIZE" per directory entry.
int list_pack(const std::string& pack);
// Writes the members back as files under `dir`; refuses unsafe names.
int extract_pack(const std::string& pack, const std::string& dir);
// Checks the directory against the file and reports entries lookups cannot reach.
int verify_pack(const std::string& pack);

}  // namespace quildpack
