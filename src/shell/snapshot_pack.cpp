// Packing a snapshot of a show's state: a short header (magic, layout
// version, raw size) and the state compressed with zstd, with a checksum of
// its content.
#include <zstd.h>
#include <zstd_errors.h>

#include <cstring>

#include "shell/seek_store.h"

namespace quild {
namespace {

constexpr char kMagic[8] = {'Q', 'U', 'I', 'L', 'D', 'S', 'N', 'P'};
constexpr size_t kHeaderBytes = sizeof kMagic + 4 + 8;
// A show's state is about 10 MB; a header that announces far more is damaged.
constexpr uint64_t kMaxRawBytes = uint64_t(1) << 28;
constexpr size_t kFrameDescriptor = 4;  // a zstd frame's descriptor byte, after its magic
constexpr size_t kFrameHeaderMin = kFrameDescriptor + 1;
constexpr uint8_t kChecksumBit = 0x04;  // in the descriptor: a content checksum ends the frame
constexpr int kLevel = 1;               // fast: a snapshot packs in about 20 ms to about 1 MB
constexpr uint32_t kLayout = kSnapshotLayout;

}  // namespace

bool pack_snapshot(const std::vector<uint8_t>& raw, std::vector<uint8_t>& packed) {
    ZSTD_CCtx* context = ZSTD_createCCtx();
    if (context == nullptr) return false;
    // The checksum of the content lets a reader tell rot inside the compressed
    // stream from a snapshot, instead of restoring a show state that differs.
    ZSTD_CCtx_setParameter(context, ZSTD_c_compressionLevel, kLevel);
    ZSTD_CCtx_setParameter(context, ZSTD_c_checksumFlag, 1);
    packed.resize(kHeaderBytes + ZSTD_compressBound(raw.size()));
    std::memcpy(packed.data(), kMagic, sizeof kMagic);
    const uint32_t layout = kLayout;
    const uint64_t size = raw.size();
    std::memcpy(packed.data() + sizeof kMagic, &layout, 4);
    std::memcpy(packed.data() + sizeof kMagic + 4, &size, 8);
    const size_t n = ZSTD_compress2(context, packed.data() + kHeaderBytes,
                                    packed.size() - kHeaderBytes, raw.data(), raw.size());
    ZSTD_freeCCtx(context);
    if (ZSTD_isError(n)) return false;
    packed.resize(kHeaderBytes + n);
    return true;
}

bool unpack_snapshot(const std::vector<uint8_t>& packed, std::vector<uint8_t>& raw,
                     std::string* why) {
    std::string ignored;
    std::string& reason = why != nullptr ? *why : ignored;
    if (packed.size() < kHeaderBytes) {
        reason = "cut short";
        return false;
    }
    if (std::memcmp(packed.data(), kMagic, sizeof kMagic) != 0) {
        reason = "not a snapshot";
        return false;
    }
    uint32_t layout = 0;
    uint64_t size = 0;
    std::memcpy(&layout, packed.data() + sizeof kMagic, 4);
    std::memcpy(&size, packed.data() + sizeof kMagic + 4, 8);
    if (layout != kLayout) {
        reason = "written by another version of quild";
        return false;
    }
    const uint8_t* stream = packed.data() + kHeaderBytes;
    const size_t stream_size = packed.size() - kHeaderBytes;
    // A stream of one frame that carries a checksum and says how much it holds.
    if (size > kMaxRawBytes || stream_size < kFrameHeaderMin ||
        (stream[kFrameDescriptor] & kChecksumBit) == 0 ||
        ZSTD_getFrameContentSize(stream, stream_size) != size) {
        reason = "damaged: its header does not fit";
        return false;
    }
    raw.resize(size_t(size));
    const size_t n = ZSTD_decompress(raw.data(), raw.size(), stream, stream_size);
    if (!ZSTD_isError(n)) {
        if (n == raw.size()) return true;
        reason = "damaged: it holds less than its header says";
        return false;
    }
    switch (ZSTD_getErrorCode(n)) {
        case ZSTD_error_srcSize_wrong:
            reason = "cut short";
            break;
        case ZSTD_error_checksum_wrong:
            reason = "damaged: its checksum does not match";
            break;
        default:
            reason = std::string("damaged: ") + ZSTD_getErrorName(n);
            break;
    }
    return false;
}

}  // namespace quild
