/*
 * Builds the Matroska bytes of the live stream: one head made once from nested elements, and a
 * fixed 35-byte head for each block. Elements are built from the inside out: each leaf helper
 * writes its id, an eight-byte size and its payload, and `master` wraps its joined children the
 * same way, so every size is known before it is written. The segment alone has an unknown length,
 * so any number of clusters may follow it. Each block head opens a cluster of its own that holds
 * one simple block, so the block's time is the cluster's time stamp.
 */
#include "media/live_matroska.h"

#include <cstring>
#include <initializer_list>

namespace quild::media {

namespace {

// Element ids, with their length marker bits as they are written.
constexpr uint32_t kEbml = 0x1A45DFA3;
constexpr uint32_t kEbmlVersion = 0x4286;
constexpr uint32_t kEbmlReadVersion = 0x42F7;
constexpr uint32_t kEbmlMaxIdLength = 0x42F2;
constexpr uint32_t kEbmlMaxSizeLength = 0x42F3;
constexpr uint32_t kDocType = 0x4282;
constexpr uint32_t kDocTypeVersion = 0x4287;
constexpr uint32_t kDocTypeReadVersion = 0x4285;
constexpr uint32_t kSegment = 0x18538067;
constexpr uint32_t kInfo = 0x1549A966;
constexpr uint32_t kTimestampScale = 0x2AD7B1;
constexpr uint32_t kMuxingApp = 0x4D80;
constexpr uint32_t kWritingApp = 0x5741;
constexpr uint32_t kTracks = 0x1654AE6B;
constexpr uint32_t kTrackEntry = 0xAE;
constexpr uint32_t kTrackNumber = 0xD7;
constexpr uint32_t kTrackUid = 0x73C5;
constexpr uint32_t kTrackType = 0x83;
constexpr uint32_t kCodecId = 0x86;
constexpr uint32_t kVideo = 0xE0;
constexpr uint32_t kPixelWidth = 0xB0;
constexpr uint32_t kPixelHeight = 0xBA;
constexpr uint32_t kColourSpace = 0x2EB524;
constexpr uint32_t kAudio = 0xE1;
constexpr uint32_t kSamplingFrequency = 0xB5;
constexpr uint32_t kChannels = 0x9F;
constexpr uint32_t kBitDepth = 0x6264;
constexpr uint32_t kCluster = 0x1F43B675;
constexpr uint32_t kTimestamp = 0xE7;
constexpr uint32_t kSimpleBlock = 0xA3;

constexpr uint8_t kTrackTypeVideo = 1;
constexpr uint8_t kTrackTypeAudio = 2;
constexpr uint64_t kNanosecondsPerTick = 1000;  // time stamps in microseconds

using Bytes = std::vector<uint8_t>;

// Writes the id from its highest nonzero byte down, keeping its marker bits: 0x2AD7B1 starts at
// shift 24, finds that byte zero, and writes 2A D7 B1, while 0xAE writes one byte.
void put_id(Bytes& out, uint32_t id) {
    int shift = 24;
    while (shift > 0 && (id >> shift) == 0) shift -= 8;
    for (; shift >= 0; shift -= 8) out.push_back(uint8_t(id >> shift));
}

// Every size is written in eight bytes: one width for all, patched by nobody.
void put_size(uint8_t* out, uint64_t size) {
    // A first byte of 0x01 marks an eight-byte size; the other seven bytes hold the value
    // big-endian, filled from the lowest byte up, so 13 becomes 01 00 00 00 00 00 00 0D.
    out[0] = 0x01;
    for (int i = 7; i >= 1; --i, size >>= 8) out[i] = uint8_t(size);
}

void put_element(Bytes& out, uint32_t id, const Bytes& payload) {
    put_id(out, id);
    uint8_t size[8];
    put_size(size, payload.size());
    // The eight size bytes come before the payload, which is why the payload is built in full
    // first.
    out.insert(out.end(), size, size + 8);
    out.insert(out.end(), payload.begin(), payload.end());
}

Bytes uint_element(uint32_t id, uint64_t value) {
    Bytes payload;
    // Every unsigned value takes eight bytes whatever its size, so 1 is written as seven zero
    // bytes and then 01.
    for (int shift = 56; shift >= 0; shift -= 8) payload.push_back(uint8_t(value >> shift));
    Bytes out;
    put_element(out, id, payload);
    return out;
}

Bytes text_element(uint32_t id, const char* text) {
    Bytes out;
    // Only the characters up to the terminating zero are written; the zero itself is not.
    put_element(out, id, Bytes(text, text + std::strlen(text)));
    return out;
}

Bytes float_element(uint32_t id, double value) {
    uint64_t bits;
    // The double's bits are copied as they are and written big-endian as an eight-byte float.
    std::memcpy(&bits, &value, sizeof bits);
    Bytes payload;
    for (int shift = 56; shift >= 0; shift -= 8) payload.push_back(uint8_t(bits >> shift));
    Bytes out;
    put_element(out, id, payload);
    return out;
}

Bytes join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

Bytes master(uint32_t id, std::initializer_list<Bytes> children) {
    Bytes out;
    // The children are joined first so that their total length is known for the master's size.
    put_element(out, id, join(children));
    return out;
}

}  // namespace

std::vector<uint8_t> live_stream_head(int32_t width, int32_t height) {
    const Bytes head =
        master(kEbml, {uint_element(kEbmlVersion, 1), uint_element(kEbmlReadVersion, 1),
                       uint_element(kEbmlMaxIdLength, 4), uint_element(kEbmlMaxSizeLength, 8),
                       text_element(kDocType, "matroska"), uint_element(kDocTypeVersion, 4),
                       uint_element(kDocTypeReadVersion, 2)});
    const Bytes info =
        master(kInfo, {uint_element(kTimestampScale, kNanosecondsPerTick),
                       text_element(kMuxingApp, "quild"), text_element(kWritingApp, "quild")});
    // The picture's bytes are B, G, R, x: the four-character code "BGR\0".
    const Bytes colour_space = [] {
        Bytes out;
        // Built by hand because the value is four bytes, not an eight-byte number.
        put_element(out, kColourSpace, Bytes{'B', 'G', 'R', 0});
        return out;
    }();
    const Bytes picture =
        master(kTrackEntry,
               {uint_element(kTrackNumber, kPictureTrack), uint_element(kTrackUid, kPictureTrack),
                uint_element(kTrackType, kTrackTypeVideo), text_element(kCodecId, "V_UNCOMPRESSED"),
                master(kVideo, {uint_element(kPixelWidth, uint64_t(width)),
                                uint_element(kPixelHeight, uint64_t(height)), colour_space})});
    const Bytes sound =
        master(kTrackEntry,
               {uint_element(kTrackNumber, kSoundTrack), uint_element(kTrackUid, kSoundTrack),
                uint_element(kTrackType, kTrackTypeAudio), text_element(kCodecId, "A_PCM/INT/LIT"),
                master(kAudio, {float_element(kSamplingFrequency, 44100.0),
                                uint_element(kChannels, 2), uint_element(kBitDepth, 16)})});
    Bytes out = head;
    put_id(out, kSegment);
    // A segment of unknown length: all ones after the length marker.
    const uint8_t unknown[8] = {0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    out.insert(out.end(), unknown, unknown + 8);
    out.insert(out.end(), info.begin(), info.end());
    // The track numbers come from kPictureTrack and kSoundTrack, which blocks name in their track
    // byte.
    const Bytes tracks = master(kTracks, {picture, sound});
    out.insert(out.end(), tracks.begin(), tracks.end());
    return out;
}

size_t live_block_head(uint8_t (&out)[kBlockHeadBytes], uint8_t track, uint64_t time_us,
                       size_t payload_bytes) {
    // A cluster (id, size), its time stamp (id, a one-byte size, the
    // value), and one simple block (id, size, then the track, a relative
    // time of 0 and the flags) whose payload follows.
    constexpr size_t kTimestampBytes = 1 + 1 + 8;
    constexpr size_t kBlockBytes = 1 + 8 + 4;
    uint8_t* p = out;
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(kCluster >> (24 - 8 * i));
    // The cluster's size covers its time stamp element, the block element and the payload: for a
    // 640 x 480 picture of 4 bytes a pixel, 10 + 13 + 1228800 = 1228823.
    put_size(p + 4, kTimestampBytes + kBlockBytes + payload_bytes);
    p += 12;
    p[0] = uint8_t(kTimestamp);
    // 0x80 marks a one-byte size and carries the value 8.
    p[1] = 0x88;  // a size of 8 in one byte
    // The time is written big-endian in eight bytes, as microseconds since the stream's time 0.
    for (int i = 0; i < 8; ++i) p[2 + i] = uint8_t(time_us >> (56 - 8 * i));
    p += kTimestampBytes;
    p[0] = uint8_t(kSimpleBlock);
    // The block's size counts its track byte, two bytes of relative time and the flags byte, then
    // the payload.
    put_size(p + 1, 4 + payload_bytes);
    p[9] = uint8_t(0x80 | track);  // the track number as a one-byte number
    p[10] = 0;                     // time relative to the cluster's: none
    p[11] = 0;
    p[12] = 0x80;  // a key frame: every block stands alone
    // 4 id bytes + 8 size bytes + 10 time stamp bytes + 13 block head bytes = 35.
    static_assert(4 + 8 + kTimestampBytes + kBlockBytes == kBlockHeadBytes);
    return kBlockHeadBytes;
}

}  // namespace quild::media
