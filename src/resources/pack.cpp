// Reading and writing the data pack.
//
// The reader trusts nothing in the file: the directory must fit in the file and
// the member sizes must end at or before the directory, or the whole directory is
// rejected with a message. A member is read through a MemberFile that counts the
// member's remaining bytes, so no read runs into the next member or the directory.
// Every access opens the pack file anew; no handle stays open between accesses.
// A loose folder is searched on every lookup, one path part at a time, so no
// tree is walked beyond the parts a name spells out.
#include "resources/pack.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <limits>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace quild {

namespace {

// Reads and writes a data pack laid out as member data back to back from offset zero, then one
// fixed-size entry per member (a masked 256-byte name and a masked little-endian size), then a
// masked count byte as the file's last byte. Because the data are packed with no gaps, a member's
// offset is the sum of the sizes before it. locate resolves a request either through pack_find or,
// for a loose folder, through a case-blind path walk, and every member-level call builds on it.
// Reads go through a MemberFile whose remaining count bounds them. pack_write emits data, entries,
// then the count, which is the order the reader undoes.
constexpr std::size_t kNameBytes = 256;
// The count is stored in one byte, so 255 is the most it can hold.
constexpr std::size_t kMaxMembers = 255;

// Byte 0 is least significant: bytes 01 02 00 00 give 0x0201, which is 513.
uint32_t read_le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void write_le32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

// Length of the file, or -1 when it cannot be measured.
int64_t file_length(std::FILE* f) {
    // Leaves the position at the end; callers seek_to before reading anything.
    if (std::fseek(f, 0, SEEK_END) != 0) return -1;
    long size = std::ftell(f);
    return size < 0 ? -1 : int64_t(size);
}

bool seek_to(std::FILE* f, uint64_t offset) {
    // fseek takes a long, so a larger offset is refused rather than truncated.
    if (offset > uint64_t(std::numeric_limits<long>::max())) return false;
    return std::fseek(f, long(offset), SEEK_SET) == 0;
}

// Where a member's bytes are: a file, the offset in it and the size.
struct Located {
    bool found = false;
    std::string file;
    uint64_t offset = 0;
    uint64_t size = 0;
};

// The entries of `dir` whose names upper-case to `part`, bytewise sorted.
std::vector<std::string> matching_entries(const fs::path& dir, std::string_view part) {
    // An iteration error ends the list quietly. Upper-casing makes "quild" and "Quild" both match
    // "QUILD". Bytewise sorting puts "QUILD" before "quild".
    std::vector<std::string> found;
    std::error_code ec;
    fs::directory_iterator it(dir, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        std::string entry = it->path().filename().string();
        if (pack_lookup_name(entry) == part) found.push_back(std::move(entry));
    }
    std::sort(found.begin(), found.end());
    return found;
}

// The first file, in bytewise order of the path, that `parts` spell out below
// `dir`: "quild" and "QUILD" folders side by side are searched in turn, so a
// folder serves every name that `quildpack create` would store from it.
bool find_loose_file(const fs::path& dir, const std::vector<std::string_view>& parts,
                     std::size_t at, fs::path& out) {
    // For a folder part, an entry counts only when the rest of the path is found below it;
    // otherwise the next matching entry is tried. out is set once, at the last part.
    const bool last = at + 1 == parts.size();
    for (const std::string& entry : matching_entries(dir, parts[at])) {
        std::error_code ec;
        const fs::path here = dir / entry;
        if (last ? fs::is_regular_file(here, ec)
                 : fs::is_directory(here, ec) && find_loose_file(here, parts, at + 1, out)) {
            if (last) out = here;
            return true;
        }
    }
    return false;
}

// A request as a loose file: every backslash-separated part names one entry; empty,
// "." and ".." parts name nothing, so no request leaves the folder.
Located locate_loose(const Pack& pack, std::string_view wanted) {
    Located at;
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    // Using <= lets a trailing backslash yield a final empty part, which rejects the request. For
    // example, "DATA\\" splits into "DATA" and "", and fails; "DATA\\X.BIN" splits into "DATA" and
    // "X.BIN". An empty request fails at once.
    while (start <= wanted.size()) {
        std::size_t end = wanted.find('\\', start);
        if (end == std::string_view::npos) end = wanted.size();
        std::string_view part = wanted.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return at;
        parts.push_back(part);
        start = end + 1;
    }
    fs::path file;
    if (!find_loose_file(pack.folder, parts, 0, file)) return at;
    std::error_code ec;
    // Failing to measure the file counts as not found. The offset stays 0, since a loose file is
    // the member as a whole.
    uint64_t size = fs::file_size(file, ec);
    if (ec) return at;
    at.found = true;
    at.file = file.string();
    at.size = size;
    return at;
}

Located locate(const Pack& pack, std::string_view name) {
    // A request is a C string: it ends at its first NUL.
    name = name.substr(0, name.find('\0'));
    // A name must leave room for its NUL in the 256-byte slot, so it may have at most 255 bytes.
    if (name.empty() || name.size() >= kNameBytes) return {};
    // The loose search is given the upper-cased name, matching the way folder entries are
    // compared.
    if (pack_is_loose(pack)) return locate_loose(pack, pack_lookup_name(name));
    int32_t index = pack_find(pack, name);
    if (index < 0) return {};
    // The file is the pack itself; the offset is the sum of the earlier entries' sizes.
    return {true, pack.path, pack_entry_offset(pack.dir, index),
            pack.dir.sizes[std::size_t(index)]};
}

std::string missing_member(const Pack& pack, std::string_view name) {
    std::string text = "member " + pack_lookup_name(name) + " not found";
    if (pack_is_loose(pack)) {
        // Shows the path with forward slashes, as a file path in the folder.
        std::string file(name.substr(0, name.find('\0')));
        for (char& c : file)
            if (c == '\\') c = '/';
        text += ": no data pack " + pack.path + " and no file " + file + " in " + pack.folder;
    }
    return text;
}

}  // namespace

// Only ASCII a to z change; every other byte passes through, so lookups ignore case for ASCII
// letters only.
std::string pack_lookup_name(std::string_view name) {
    std::string upper(name);
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    }
    return upper;
}

uint64_t pack_data_size(const PackDirectory& dir) {
    uint64_t sum = 0;
    // A 64-bit sum cannot overflow: at most 255 sizes of under 2^32 each.
    for (int i = 0; i < dir.count; ++i) sum += dir.sizes[i];
    return sum;
}

uint64_t pack_entry_offset(const PackDirectory& dir, int index) {
    uint64_t sum = 0;
    // An index past the count gives the end of all data.
    for (int i = 0; i < index && i < dir.count; ++i) sum += dir.sizes[i];
    return sum;
}

std::string_view pack_entry_name(const PackDirectory& dir, int index) {
    const auto& slot = dir.names[std::size_t(index)];
    // A slot with no NUL yields all 256 bytes.
    const void* nul = std::memchr(slot.data(), 0, slot.size());
    std::size_t length =
        nul ? std::size_t(static_cast<const char*>(nul) - slot.data()) : slot.size();
    return std::string_view(slot.data(), length);
}

bool pack_parse_directory(const std::string& path, PackDirectory& dir, std::string& error,
                          uint64_t* file_size) {
    // Cleared first, so every failure leaves an empty directory.
    dir = PackDirectory{};
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        error = "cannot open data pack " + path;
        return false;
    }
    PackDirectory read{};
    bool ok = false;
    int64_t size = file_length(f);
    // Reported even when the parse fails later.
    if (file_size && size >= 0) *file_size = uint64_t(size);
    uint8_t count_byte = 0;
    if (size < 1) {
        error = "data pack " + path + " is empty or unreadable";
    } else if (!seek_to(f, uint64_t(size - 1)) || std::fread(&count_byte, 1, 1, f) != 1) {
        error = "cannot read the directory of data pack " + path;
    } else {
        read.count = uint8_t(count_byte ^ kPackNameMask);
        // One count byte plus one entry per member; the directory therefore starts dir_bytes
        // before the end.
        uint64_t dir_bytes = 1 + kPackEntryBytes * read.count;
        // Checked before seeking, so a count byte that claims too many entries for a small file
        // gets its own message.
        if (dir_bytes > uint64_t(size)) {
            error = "data pack " + path + ": directory of " + std::to_string(read.count) +
                    " entries does not fit in " + std::to_string(size) + " bytes";
        } else if (!seek_to(f, uint64_t(size) - dir_bytes)) {
            error = "cannot read the directory of data pack " + path;
        } else {
            ok = true;
            uint8_t entry[kPackEntryBytes];
            for (int i = 0; i < read.count && ok; ++i) {
                if (std::fread(entry, 1, kPackEntryBytes, f) != kPackEntryBytes) {
                    error = "cannot read the directory of data pack " + path;
                    ok = false;
                    break;
                }
                for (std::size_t b = 0; b < kNameBytes; ++b) {
                    read.names[i][b] = char(entry[b] ^ kPackNameMask);
                }
                read.sizes[i] = read_le32(entry + kNameBytes) ^ kPackSizeMask;
            }
            uint64_t dir_start = uint64_t(size) - dir_bytes;
            uint64_t data = pack_data_size(read);
            // The members must end at or before the directory start; spare bytes between them pass
            // the check.
            if (ok && data > dir_start) {
                error = "data pack " + path + ": member sizes add up to " + std::to_string(data) +
                        " bytes, past the directory start at " + std::to_string(dir_start);
                ok = false;
            } else if (ok && dir_start > uint64_t(std::numeric_limits<int32_t>::max())) {
                error = "data pack " + path + " is too large";
                ok = false;
            }
        }
    }
    std::fclose(f);
    // The caller's directory changes only on success.
    if (ok) dir = read;
    return ok;
}

void pack_read_directory(Pack& pack, LoadStatus& status) {
    pack.folder.clear();
    std::error_code ec;
    const fs::path path(pack.path);
    // A loose folder is tried only when the pack file is known to be absent. The folder is the
    // pack's parent, or "." when there is none. It is used only if kLooseScore is found in it;
    // otherwise parsing fails to open the pack and reports that.
    if (!fs::exists(path, ec) && !ec) {
        const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
        Pack loose;
        loose.path = pack.path;
        loose.folder = folder.string();
        if (fs::is_directory(folder, ec) && locate(loose, kLooseScore).found) {
            pack = std::move(loose);
            return;
        }
    }
    std::string error;
    if (!pack_parse_directory(pack.path, pack.dir, error)) set_load_failed(status, error);
}

int32_t pack_find(const Pack& pack, std::string_view name) {
    // In loose mode the result is 0 for any name that is found; it is not an index into dir.
    if (pack_is_loose(pack)) return locate(pack, name).found ? 0 : -1;
    // A request is a C string: it ends at its first NUL.
    name = name.substr(0, name.find('\0'));
    if (name.empty() || name.size() >= kNameBytes) return -1;
    std::string wanted = pack_lookup_name(name);
    for (int i = 0; i < pack.dir.count; ++i) {
        const auto& slot = pack.dir.names[std::size_t(i)];
        // Equal up to and including the NUL; the stored bytes after it do not matter.
        if (std::memcmp(slot.data(), wanted.data(), wanted.size()) == 0 &&
            slot[wanted.size()] == '\0') {
            return i;
        }
    }
    return -1;
}

int32_t pack_member_offset(const Pack& pack, std::string_view name, LoadStatus& status) {
    const Located at = locate(pack, name);
    if (!at.found) {
        set_load_failed(status, missing_member(pack, name));
        // A missing member still yields an offset, the end of the data, with the failure recorded
        // in status.
        return int32_t(pack_data_size(pack.dir));
    }
    return int32_t(at.offset);
}

uint32_t pack_member_size(const Pack& pack, std::string_view name, LoadStatus& status) {
    const Located at = locate(pack, name);
    if (!at.found) {
        set_load_failed(status, missing_member(pack, name));
        return 0;
    }
    // Clamped to kMaxMemberBytes so the result fits in uint32_t.
    return uint32_t(std::min<uint64_t>(at.size, kMaxMemberBytes));
}

bool pack_member_place(const Pack& pack, std::string_view name, MemberPlace& out) {
    const Located at = locate(pack, name);
    if (!at.found) return false;
    out = MemberPlace{at.file, at.offset, at.size};
    return true;
}

bool pack_open_entry(const Pack& pack, int index, MemberFile& out) {
    out = MemberFile{};
    // Opens by position, without any name lookup, and reads from the pack file only.
    if (index < 0 || index >= pack.dir.count) return false;
    std::FILE* f = std::fopen(pack.path.c_str(), "rb");
    if (!f) return false;
    if (!seek_to(f, pack_entry_offset(pack.dir, index))) {
        std::fclose(f);
        return false;
    }
    out.file = f;
    out.remaining = pack.dir.sizes[std::size_t(index)];
    return true;
}

bool pack_open_member(const Pack& pack, std::string_view name, LoadStatus& status,
                      MemberFile& out) {
    out = MemberFile{};
    const Located at = locate(pack, name);
    if (!at.found) {
        set_load_failed(status, missing_member(pack, name));
        return false;
    }
    // Refused before opening, because remaining holds only 32 bits.
    if (at.size > kMaxMemberBytes) {
        set_load_failed(status, "member " + pack_lookup_name(name) + ": file " + at.file + " of " +
                                    std::to_string(at.size) +
                                    " bytes is larger than a member may be (2 GiB)");
        return false;
    }
    std::FILE* f = std::fopen(at.file.c_str(), "rb");
    // A failed seek is handled like a failed open, and the handle is closed.
    if (f && !seek_to(f, at.offset)) {
        std::fclose(f);
        f = nullptr;
    }
    if (!f) {
        set_load_failed(status, pack_is_loose(pack) ? "cannot open " + at.file
                                                    : "cannot open data pack " + pack.path);
        return false;
    }
    out.file = f;
    out.remaining = uint32_t(at.size);
    return true;
}

void member_close(MemberFile& member) {
    if (member.file) std::fclose(member.file);
    member = MemberFile{};
}

bool member_read(MemberFile& member, void* out, std::size_t size) {
    // A read longer than what is left fails before touching the file. A partial read still lowers
    // remaining by what arrived.
    if (size > member.remaining || member.file == nullptr) return false;
    if (size == 0) return true;
    std::size_t got = std::fread(out, 1, size, member.file);
    member.remaining -= uint32_t(got);
    return got == size;
}

bool pack_load_member(const Pack& pack, std::string_view name, LoadStatus& status,
                      std::vector<uint8_t>& out) {
    out.clear();
    MemberFile member;
    if (!pack_open_member(pack, name, status, member)) return false;
    // The buffer takes exactly the member's size; member_read then has to fill it whole.
    out.assign(member.remaining, 0);
    const bool got = member_read(member, out.data(), out.size());
    member_close(member);
    if (!got) {
        set_load_failed(status, "member " + pack_lookup_name(name) + ": short read");
        out.clear();
        return false;
    }
    return true;
}

bool read_line(MemberFile& member, char* buffer, int capacity) {
    auto next = [&member]() -> int {
        // Returns -1 once the member is used up, so the reader never goes into the next member.
        if (member.remaining == 0 || !member.file) return -1;
        int c = std::fgetc(member.file);
        if (c == EOF) {
            member.remaining = 0;  // a read failure ends the member
            return -1;
        }
        --member.remaining;
        return c;
    };
    return read_text_line(next, buffer, capacity);
}

bool pack_write(const std::string& path, const std::vector<PackMember>& members,
                std::string* error) {
    auto fail = [error](std::string message) {
        if (error) *error = std::move(message);
        return false;
    };
    if (members.size() > kMaxMembers) {
        // The count has to fit in the single trailing byte.
        return fail("a pack holds at most 255 members, got " + std::to_string(members.size()));
    }
    uint64_t total = 0;
    for (const PackMember& m : members) {
        if (m.name.empty()) return fail("a member name is empty");
        if (m.name.size() >= kNameBytes) {
            return fail("member name longer than 255 bytes: " + m.name.substr(0, 40) + "...");
        }
        if (m.name.find('\0') != std::string::npos) {
            // An embedded NUL would cut the name short when it is looked up.
            return fail("member name holds a NUL byte: " + m.name);
        }
        if (m.bytes.size() > std::numeric_limits<uint32_t>::max()) {
            return fail("member " + m.name + " is larger than 4 GiB");
        }
        total += m.bytes.size();
    }
    // The same 2 GiB limit that the reader applies to the data region.
    if (total > uint64_t(std::numeric_limits<int32_t>::max())) {
        return fail("members add up to more than 2 GiB");
    }

    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return fail("cannot create " + path);
    bool ok = true;
    for (const PackMember& m : members) {
        // An empty member writes no data but still gets an entry of size 0.
        if (!m.bytes.empty() &&
            std::fwrite(m.bytes.data(), 1, m.bytes.size(), f) != m.bytes.size()) {
            ok = false;
        }
    }
    for (const PackMember& m : members) {
        uint8_t entry[kPackEntryBytes] = {};
        // Names are stored upper-cased, so pack_find's upper-cased comparison matches them. The
        // rest of the slot stays zero before masking, which gives the NUL terminator.
        std::string stored = pack_lookup_name(m.name);
        std::memcpy(entry, stored.data(), stored.size());
        for (std::size_t b = 0; b < kNameBytes; ++b) entry[b] ^= kPackNameMask;
        write_le32(entry + kNameBytes, uint32_t(m.bytes.size()) ^ kPackSizeMask);
        if (std::fwrite(entry, 1, kPackEntryBytes, f) != kPackEntryBytes) ok = false;
    }
    // Written last, where the reader looks for it first.
    uint8_t count = uint8_t(members.size()) ^ kPackNameMask;
    if (std::fwrite(&count, 1, 1, f) != 1) ok = false;
    // Buffered writes can fail only at close, so a failed fclose also counts.
    if (std::fclose(f) != 0) ok = false;
    if (!ok) {
        // Any failure removes the partial file, leaving no unreadable pack behind.
        std::remove(path.c_str());
        return fail("cannot write " + path);
    }
    return true;
}

}  // namespace quild
