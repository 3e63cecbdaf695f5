// Matroska framing for a live pipe into ffmpeg: raw pictures and raw sound,
// each block with its own time stamp.
//
// A live show's frames do not come at a fixed rate (the encoder may fall
// behind and frames are then left out), so the stream carries the time of
// every frame rather than letting ffmpeg count them. The stream is a header
// (an EBML head, a segment of unknown length, its info and tracks) followed
// by one cluster per block; every size is known when it is written, so
// nothing is ever patched. Track 1 is the picture (V_UNCOMPRESSED, B, G, R,
// x bytes per pixel), track 2 the sound (44,100 Hz stereo signed 16-bit
// little-endian PCM). Time stamps are in microseconds.
//
// It writes what ffmpeg's Matroska reader needs and nothing else: no cues,
// no seek head, no tags.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quild::media {

inline constexpr uint8_t kPictureTrack = 1;
inline constexpr uint8_t kSoundTrack = 2;
// Bytes of a block's head: the cluster with its time stamp and the block's
// own head, up to the payload.
inline constexpr size_t kBlockHeadBytes = 35;

// The bytes that start a stream of `width` x `height` pictures and sound.
std::vector<uint8_t> live_stream_head(int32_t width, int32_t height);

// Writes into `out` the head of a block of `track` at `time_us` whose payload
// of `payload_bytes` follows it; returns kBlockHeadBytes.
size_t live_block_head(uint8_t (&out)[kBlockHeadBytes], uint8_t track, uint64_t time_us,
                       size_t payload_bytes);

}  // namespace quild::media
