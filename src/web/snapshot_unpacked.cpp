// Seek snapshots in the web build: kept as they are, without compression
// (the page has no zstd). A page keeps its snapshots in memory only, so the
// layout never meets a native one on disk; the header still says what it is.
#include <cstring>

#include "shell/seek_store.h"

namespace quild {
namespace {

constexpr char kMagic[8] = {'Q', 'U', 'I', 'L', 'D', 'S', 'N', 'R'};
constexpr size_t kHeaderBytes = sizeof kMagic + 8;

}  // namespace

bool pack_snapshot(const std::vector<uint8_t>& raw, std::vector<uint8_t>& packed) {
    packed.resize(kHeaderBytes + raw.size());
    const uint64_t size = raw.size();
    std::memcpy(packed.data(), kMagic, sizeof kMagic);
    std::memcpy(packed.data() + sizeof kMagic, &size, 8);
    if (!raw.empty()) std::memcpy(packed.data() + kHeaderBytes, raw.data(), raw.size());
    return true;
}

bool unpack_snapshot(const std::vector<uint8_t>& packed, std::vector<uint8_t>& raw,
                     std::string* why) {
    uint64_t size = 0;
    if (packed.size() >= kHeaderBytes) std::memcpy(&size, packed.data() + sizeof kMagic, 8);
    if (packed.size() < kHeaderBytes || std::memcmp(packed.data(), kMagic, sizeof kMagic) != 0 ||
        size != packed.size() - kHeaderBytes) {
        if (why != nullptr) *why = "damaged";
        return false;
    }
    raw.assign(packed.begin() + kHeaderBytes, packed.end());
    return true;
}

}  // namespace quild
