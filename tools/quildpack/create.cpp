// quildpack create: a directory tree becomes a data pack.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <system_error>
#include <vector>

#include "commands.h"
#include "core/whole_file.h"
#include "resources/pack.h"

namespace fs = std::filesystem;

namespace quildpack {

namespace {

// Relative paths of the regular files under `dir`, '/'-separated, sorted bytewise.
bool collect_files(const fs::path& dir, const fs::path& skip, std::vector<std::string>& out) {
    std::error_code ec;
    fs::recursive_directory_iterator it(dir, ec), end;
    // Every error lands in `ec`, and the loop condition then ends the walk, so a failed step is
    // reported below and not skipped over.
    for (; !ec && it != end; it.increment(ec)) {
        // If is_regular_file itself fails, it sets `ec`, and the walk stops as a failure rather
        // than dropping the entry.
        if (!it->is_regular_file(ec)) continue;
        std::error_code same_ec;
        // An error from equivalent goes to its own code and counts as "not the same file", so it
        // cannot end the walk.
        if (!skip.empty() && fs::equivalent(it->path(), skip, same_ec)) continue;
        out.push_back(it->path().lexically_relative(dir).generic_string());
    }
    if (ec) {
        std::fprintf(stderr, "quildpack: cannot walk %s: %s\n", dir.c_str(), ec.message().c_str());
        return false;
    }
    // Sorting makes member order, and so the pack's bytes, independent of the order in which the
    // directory walk returns entries.
    std::sort(out.begin(), out.end());
    return true;
}

}  // namespace

int create_pack(const std::string& out, const std::string& dir) {
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) {
        std::fprintf(stderr, "quildpack: %s is not a directory\n", dir.c_str());
        return 1;
    }
    // An earlier pack written into the tree itself is not packed again.
    fs::path skip = fs::exists(out, ec) ? fs::path(out) : fs::path();
    std::vector<std::string> files;
    if (!collect_files(dir, skip, files)) return 1;

    std::vector<quild::PackMember> members;
    std::map<std::string, std::string> seen;  // lookup name -> file that took it
    for (const std::string& rel : files) {
        quild::PackMember m;
        m.name = rel;
        std::replace(m.name.begin(), m.name.end(), '/', '\\');
        // Two files whose stored names give the same lookup name would make one unreachable, so
        // the first one keeps the name and the second one fails the whole command.
        auto [at, fresh] = seen.emplace(quild::pack_lookup_name(m.name), rel);
        if (!fresh) {
            std::fprintf(stderr, "quildpack: %s and %s have the same member name %s\n",
                         at->second.c_str(), rel.c_str(), at->first.c_str());
            return 1;
        }
        // Every member's bytes are held in memory until pack_write runs.
        if (!quild::read_whole_file((fs::path(dir) / rel).string(), m.bytes)) {
            std::fprintf(stderr, "quildpack: cannot read %s\n", (fs::path(dir) / rel).c_str());
            return 1;
        }
        members.push_back(std::move(m));
    }
    std::string error;
    if (!quild::pack_write(out, members, &error)) {
        std::fprintf(stderr, "quildpack: %s\n", error.c_str());
        return 1;
    }
    uint64_t total = 0;
    // The total counts member data only, not the directory or any header.
    for (const auto& m : members) total += m.bytes.size();
    std::printf("%s: %zu members, %llu bytes of data\n", out.c_str(), members.size(),
                static_cast<unsigned long long>(total));
    return 0;
}

}  // namespace quildpack
