// quildpack list and extract: members out of a data pack.
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "commands.h"
#include "resources/pack.h"

namespace fs = std::filesystem;

namespace quildpack {

namespace {

// Only the directory is parsed here; member data is read later through pack_open_entry.
bool open_pack(const std::string& path, quild::Pack& pack) {
    pack.path = path;
    std::string error;
    if (!quild::pack_parse_directory(path, pack.dir, error)) {
        std::fprintf(stderr, "quildpack: %s\n", error.c_str());
        return false;
    }
    return true;
}

// The member name as a relative '/' path, or an empty string when it could
// escape the target directory or name no file (absolute, "..", empty parts).
std::string safe_relative_path(std::string_view name) {
    std::string path(name);
    for (char& c : path) {
        // Both separators become '/', so the checks below see every part whatever separator the
        // pack used.
        if (c == '\\') c = '/';
    }
    // An empty name, a leading '/' or any ':' (as in a drive prefix) is refused before the parts
    // are examined.
    if (path.empty() || path.front() == '/' || path.find(':') != std::string::npos) return {};
    std::size_t start = 0;
    // The `<=` makes a trailing slash produce one last empty part. For example, "a/b/" splits into
    // "a", "b" and "", and is refused, and "a//b" is refused the same way.
    while (start <= path.size()) {
        std::size_t slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        std::string_view part(path.data() + start, slash - start);
        if (part.empty() || part == "." || part == "..") return {};
        start = slash + 1;
    }
    return path;
}

bool copy_member(const quild::Pack& pack, int index, const fs::path& target) {
    quild::MemberFile member;
    if (!quild::pack_open_entry(pack, index, member)) return false;
    std::FILE* out = std::fopen(target.c_str(), "wb");
    bool ok = out != nullptr;
    std::vector<char> chunk(1 << 16);
    // member.remaining counts down the bytes still to copy, in chunks of 64 KiB; a short read or a
    // short write stops the copy.
    while (ok && member.remaining > 0) {
        std::size_t want = std::min<std::size_t>(chunk.size(), member.remaining);
        std::size_t got = std::fread(chunk.data(), 1, want, member.file);
        if (got != want || std::fwrite(chunk.data(), 1, got, out) != got) ok = false;
        member.remaining -= uint32_t(got);
    }
    // A file that fails partway is closed but left on disk; only the result reports the failure.
    if (out && std::fclose(out) != 0) ok = false;
    // The member is closed on every path, including when the output file could not be opened.
    quild::member_close(member);
    return ok;
}

}  // namespace

int list_pack(const std::string& path) {
    quild::Pack pack;
    if (!open_pack(path, pack)) return 1;
    for (int i = 0; i < pack.dir.count; ++i) {
        // The name is printed as stored, with '\' between parts.
        std::string name(quild::pack_entry_name(pack.dir, i));
        std::printf("%s\t%llu\t%u\n", name.c_str(),
                    static_cast<unsigned long long>(quild::pack_entry_offset(pack.dir, i)),
                    pack.dir.sizes[std::size_t(i)]);
    }
    return 0;
}

int extract_pack(const std::string& path, const std::string& dir) {
    quild::Pack pack;
    if (!open_pack(path, pack)) return 1;
    // Every name is checked before anything is written.
    std::vector<std::string> targets;
    for (int i = 0; i < pack.dir.count; ++i) {
        std::string name(quild::pack_entry_name(pack.dir, i));
        std::string rel = safe_relative_path(name);
        if (rel.empty()) {
            std::fprintf(stderr, "quildpack: refusing to extract member \"%s\": unsafe name\n",
                         name.c_str());
            return 1;
        }
        targets.push_back(rel);
    }
    int status = 0;
    std::set<std::string> written;
    for (int i = 0; i < pack.dir.count; ++i) {
        const std::string& rel = targets[std::size_t(i)];
        // Different stored names can map to the same path, for example "a\b" and "a/b". The first
        // entry is written and each later one is skipped with a message, not treated as an error.
        if (!written.insert(rel).second) {
            std::fprintf(stderr, "quildpack: skipping duplicate member %s (entry %d)\n",
                         rel.c_str(), i);
            continue;
        }
        fs::path target = fs::path(dir) / rel;
        std::error_code ec;
        // Parent folders are created for each member; an error here counts as a failed write.
        fs::create_directories(target.parent_path(), ec);
        if (ec || !copy_member(pack, i, target)) {
            std::fprintf(stderr, "quildpack: cannot write %s\n", target.c_str());
            // Extraction goes on after a failed member, and the final status is 1 if any member
            // failed.
            status = 1;
        }
    }
    return status;
}

}  // namespace quildpack
