// STUB: replaced by the data pack implementation.
#include "resources/pack.h"

namespace quild {
void pack_read_directory(Pack&, LoadStatus& s) { set_load_failed(s, "pack reader not built"); }
int32_t pack_member_offset(const Pack&, std::string_view, LoadStatus&) { return 0; }
uint32_t pack_member_size(const Pack&, std::string_view, LoadStatus&) { return 0; }
int32_t pack_find(const Pack&, std::string_view) { return -1; }
bool pack_open_member(const Pack&, std::string_view, LoadStatus&, MemberFile&) { return false; }
void member_close(MemberFile&) {}
bool pack_load_member(const Pack&, std::string_view, LoadStatus&, std::vector<uint8_t>&) { return false; }
bool read_line(MemberFile&, char*, int) { return false; }
std::string pack_lookup_name(std::string_view n) { return std::string(n); }
bool pack_write(const std::string&, const std::vector<PackMember>&, std::string*) { return false; }
}  // namespace quild
