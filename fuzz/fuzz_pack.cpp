// The pack file: its directory, every member read whole and line by line.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "resources/pack.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& path = quild::fuzz::scratch_path("quild_fuzz_pack");
    quild::fuzz::write_file(path, data, size);
    quild::Pack pack;
    pack.path = path;
    quild::LoadStatus status;
    quild::pack_read_directory(pack, status);
    if (status.load_failed) return 0;
    for (int i = 0; i < pack.dir.count; ++i) {
        const std::string name(quild::pack_entry_name(pack.dir, i));
        quild::LoadStatus member_status;
        std::vector<uint8_t> bytes;
        const bool found = quild::pack_find(pack, name) >= 0;
        const uint32_t size_of = quild::pack_member_size(pack, name, member_status);
        const bool loaded = quild::pack_load_member(pack, name, member_status, bytes);
        if (found && loaded && bytes.size() != size_of) __builtin_trap();
        // The lines of the member, at the score's capacity and at tiny ones.
        for (int capacity : {128, 2, 1}) {
            quild::MemberFile member;
            if (!quild::pack_open_member(pack, name, member_status, member)) break;
            char line[128];
            size_t read = 0;
            while (quild::read_line(member, line, capacity)) {
                if (++read > size_t(size_of) + 1) __builtin_trap();  // every line consumes a byte
            }
            quild::member_close(member);
        }
        quild::MemberFile entry;
        if (quild::pack_open_entry(pack, i, entry)) quild::member_close(entry);
    }
    return 0;
}
