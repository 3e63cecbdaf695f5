// The data pack: one read-only archive holding every asset.
//
// Layout: the members' bytes back to back from offset 0, then a directory of
// `count` entries of 260 bytes (a 256-byte name, every byte XORed with 0xA6, and
// a little-endian 32-bit size XORed with 0x29614E4B), then one count byte XORed
// with 0xA6. A member's offset is the sum of the sizes before it. Names are
// stored upper-case with backslashes; lookups upper-case the request and the
// first equal entry wins.
//
// Loose folder: when there is no pack file at the pack's path but its folder
// holds the score (quild/run.txt, in any case), the members are the files in
// that folder tree (the layout `quildpack extract` writes). A request is then split at its
// backslashes and every part matches a directory entry, a-z and A-Z alike; entries that differ only
// in case are tried in bytewise order and the first file found wins. Such a member starts at offset
// 0 of its own file.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "core/load_status.h"

namespace quild {

inline constexpr uint8_t kPackNameMask = 0xA6;
inline constexpr uint32_t kPackSizeMask = 0x29614E4Bu;
inline constexpr std::size_t kPackEntryBytes = 260;

struct PackDirectory {
    uint8_t count = 0;
    std::array<std::array<char, 256>, 256> names{};
    std::array<uint32_t, 256> sizes{};
};

// The largest member: a pack cannot place data past 2 GiB, and a loose file
// above it is refused when it is opened.
inline constexpr uint64_t kMaxMemberBytes = 0x7FFFFFFF;

struct Pack {
    std::string path = "quild.dat";  // the pack file, opened anew for every member access
    PackDirectory dir;
    std::string folder;  // set when the members are loose files under this folder
};

// An open member: the pack file positioned at the member, and how many of the
// member's bytes are left. Readers never read past the member's end.
struct MemberFile {
    std::FILE* file = nullptr;
    uint32_t remaining = 0;
};

// The member that makes a folder a show: without a pack file, a folder that
// holds it serves its files as members.
inline constexpr const char* kLooseScore = "quild\\run.txt";

// Reads the directory of pack.path into pack.dir; failures set load_failed.
// When there is no file at pack.path but its folder holds kLooseScore, the
// pack becomes that loose folder (pack.folder) and nothing fails.
void pack_read_directory(Pack& pack, LoadStatus& status);
// True when the members come from a folder rather than a pack file.
inline bool pack_is_loose(const Pack& pack) {
    return !pack.folder.empty();
}
// Offset of the member; a missing member sets load_failed and returns the directory start.
int32_t pack_member_offset(const Pack& pack, std::string_view name, LoadStatus& status);
// Size of the member; a missing member sets load_failed and returns 0.
uint32_t pack_member_size(const Pack& pack, std::string_view name, LoadStatus& status);
// Index of the member in the directory, or -1 (does not touch load_failed).
// A loose folder has no directory: a present member gives 0.
int32_t pack_find(const Pack& pack, std::string_view name);
// Opens the member for reading; false (and load_failed) when it or the pack is missing.
bool pack_open_member(const Pack& pack, std::string_view name, LoadStatus& status, MemberFile& out);
void member_close(MemberFile& member);
// Reads exactly `size` bytes of the member; false when it holds fewer or the
// file ends early (what was read is then consumed).
bool member_read(MemberFile& member, void* out, std::size_t size);
// Where member `name`'s bytes are, for a reader that reads them in place (a
// video clip): the file holding them (the pack, or the loose file), where
// they start in it and how many there are. False when there is no such
// member (load_failed is not touched); a loose file may be of any size.
struct MemberPlace {
    std::string file;
    uint64_t offset = 0;
    uint64_t size = 0;
};
bool pack_member_place(const Pack& pack, std::string_view name, MemberPlace& out);
// Reads a whole member into `out`; false (and load_failed) on failure.
bool pack_load_member(const Pack& pack, std::string_view name, LoadStatus& status,
                      std::vector<uint8_t>& out);
// Reads one text line of at most capacity - 1 characters (CR dropped, LF ends the
// line, NUL-terminated). False only at the end of the member before any character.
bool read_line(MemberFile& member, char* buffer, int capacity);

// The line rule of read_line over any byte source: `next()` returns the next
// byte (0-255) or -1 at the end. A carriage return is dropped wherever it
// appears, a line feed ends the line and is not stored, and reading stops once
// capacity - 1 characters are held (the rest comes back as the next line).
// False only when the end came before any character was stored; a capacity
// below 2 holds no character and always gives false.
template <typename NextByte>
bool read_text_line(NextByte&& next, char* buffer, int capacity) {
    if (capacity < 2) {
        if (capacity == 1) buffer[0] = '\0';
        return false;
    }
    int length = 0;
    bool got_line = true;
    while (length < capacity - 1) {
        int c = next();
        if (c < 0) {
            got_line = length > 0;
            break;
        }
        if (c == '\r') continue;
        if (c == '\n') break;
        buffer[length++] = char(c);
    }
    buffer[length] = '\0';
    return got_line;
}

// The lookup form of a name: a-z upper-cased, every other byte unchanged.
std::string pack_lookup_name(std::string_view name);

// Reads and checks the directory of the pack file at `path`: the directory must
// fit in the file and the member sizes must add up to no more than the
// directory start. False with a message naming the fault; `dir` is then empty.
// `file_size` (optional) receives the pack file's length when it could be read.
bool pack_parse_directory(const std::string& path, PackDirectory& dir, std::string& error,
                          uint64_t* file_size = nullptr);
// Where the directory starts: the sum of all member sizes.
uint64_t pack_data_size(const PackDirectory& dir);
// Offset of entry `index` (sum of the sizes before it).
uint64_t pack_entry_offset(const PackDirectory& dir, int index);
// The stored name of entry `index`, up to its NUL (at most 256 bytes).
std::string_view pack_entry_name(const PackDirectory& dir, int index);
// Opens entry `index` by position (tools: duplicates and listing); false when the
// pack cannot be opened or the index is out of range.
bool pack_open_entry(const Pack& pack, int index, MemberFile& out);

// Writing packs (tools and tests).
struct PackMember {
    std::string name;  // stored as given after upper-casing ('\' separated)
    std::vector<uint8_t> bytes;
};
// Writes a pack of the members in order. False with *error set on failure.
bool pack_write(const std::string& path, const std::vector<PackMember>& members,
                std::string* error);

}  // namespace quild
