// quildpack verify: checks a data pack and reports what lookups cannot reach.
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "commands.h"
#include "resources/pack.h"

namespace quildpack {

// Problems are printed as they are found and counted, so one run lists every unreachable entry
// instead of stopping at the first. The exit code is 1 when the directory cannot be parsed or any
// problem was found, else 0.
int verify_pack(const std::string& path) {
    quild::PackDirectory dir;
    std::string error;
    uint64_t file_size = 0;
    if (!quild::pack_parse_directory(path, dir, error, &file_size)) {
        std::printf("%s: %s\n", path.c_str(), error.c_str());
        return 1;
    }
    int problems = 0;
    auto problem = [&](int index, const std::string& name, const char* what) {
        std::printf("%s: entry %d \"%s\": %s\n", path.c_str(), index, name.c_str(), what);
        ++problems;
    };
    std::map<std::string, int> first_of;
    for (int i = 0; i < dir.count; ++i) {
        std::string name(quild::pack_entry_name(dir, i));
        const auto& slot = dir.names[std::size_t(i)];
        // A slot with no NUL byte cannot be read as a C string. Only its first 40 characters are
        // shown, with "...", and the later checks are skipped for it.
        if (!std::memchr(slot.data(), 0, slot.size())) {
            problem(i, name.substr(0, 40) + "...", "name has no terminating NUL");
            continue;
        }
        if (name.empty()) {
            problem(i, name, "empty name, never found");
            continue;
        }
        // The stored name is compared with its pack_lookup_name form. Any entry whose name that
        // call would change is reported as unreachable.
        if (quild::pack_lookup_name(name) != name) {
            problem(i, name, "name holds lower-case letters, never found");
            continue;
        }
        // first_of keeps the index of the first entry with each name. If entries 2 and 5 are both
        // named "A", entry 5 is reported as a duplicate of entry 2.
        auto [at, fresh] = first_of.emplace(name, i);
        if (!fresh) {
            std::string what = "duplicate of entry " + std::to_string(at->second) + ", never found";
            problem(i, name, what.c_str());
        }
    }
    // The directory is taken to hold count entries of kPackEntryBytes each and to end one byte
    // before the end of the file. For a 1000-byte file with 3 entries, this gives 999 - 3 *
    // kPackEntryBytes.
    uint64_t dir_start = file_size - 1 - quild::kPackEntryBytes * dir.count;
    uint64_t data = quild::pack_data_size(dir);
    // Only a shortfall is reported: data bytes in front of the directory that no member covers.
    if (data < dir_start) {
        std::printf("%s: %llu bytes before the directory belong to no member\n", path.c_str(),
                    static_cast<unsigned long long>(dir_start - data));
        ++problems;
    }
    if (problems) return 1;
    std::printf("%s: ok, %d members, %llu bytes of data\n", path.c_str(), int(dir.count),
                static_cast<unsigned long long>(data));
    return 0;
}

}  // namespace quildpack
