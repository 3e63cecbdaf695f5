// A video clip as quild plays it: where its bytes are, and the index made
// when it is opened (probe_clip): every frame's presentation time, the
// keyframes to decode each frame from, and what --check reports.
//
// Any container and codec the installed libavformat and libavcodec decode in
// software is a clip; so is a numbered picture sequence (probe_sequence),
// whose frame k is at k / fps. The frame at a clip time is the last one
// whose presentation time is at or before it, counted from the first frame.
//
// Opening reads the whole file once (its packets, not their pictures) and
// decodes its first frame. A clip that cannot be read, has no video, no
// decoder or no frame that decodes is refused with the reason; one whose file
// ends before the frames its header announces plays what it has, with a
// warning.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quild::media {

// Where a clip's bytes are: the file `path` from `offset`, `size` bytes of
// it (0: to its end), or `memory` when that is set (tests and fuzzing).
struct ClipBytes {
    std::string path;
    uint64_t offset = 0;
    uint64_t size = 0;
    std::shared_ptr<const std::vector<uint8_t>> memory;
};

struct ClipSummary {
    std::string codec;      // the decoder's name ("h264", "prores", "png")
    std::string container;  // the demuxer's name ("mov,mp4,m4a,3gp,3g2,mj2")
    int32_t width = 0;
    int32_t height = 0;
    double fps = 0;           // frames a second, on average
    int64_t frames = 0;       // frames found
    int64_t length_us = 0;    // from the first frame's time to the end of the last
    int64_t frame_us = 0;     // a frame's usual length
    int64_t longest_gop = 0;  // the most frames decoded from one keyframe
    int64_t announced = 0;    // frames the header announces (0: it does not say)
    bool sequence = false;    // a numbered picture sequence
};

struct ClipMedia;

struct ClipProbe {
    std::shared_ptr<const ClipMedia> media;  // null: it cannot be played
    std::string reason;                      // why not
    std::string warning;                     // what is wrong with one that plays, or empty
    ClipSummary summary;
};

// Opens a clip file, indexes it and decodes its first frame. `label` is what
// warnings while it plays call it.
ClipProbe probe_clip(const ClipBytes& bytes, std::string label = "clip");
// A numbered picture sequence: `pictures` in order, frame 0 first.
ClipProbe probe_sequence(std::vector<ClipBytes> pictures, std::string label = "clip");

const ClipSummary& clip_summary(const ClipMedia& media);
// The last frame whose time is at or before `at_us` (0 before the first);
// `fps` places the frames of a picture sequence.
int64_t clip_frame_at(const ClipMedia& media, int64_t at_us, double fps);
// Frame `index`'s time: the first whole microsecond after the first frame's
// at which it shows.
int64_t clip_frame_time(const ClipMedia& media, int64_t index, double fps);

}  // namespace quild::media
