// The show's video clips as the clip row (effects/clip/) sees them: opened by
// name, drawn at a moment of the clip.
//
// The decoding lives below the effects (media/clip/, ffmpeg's libraries);
// the clips feature (show/features/clips.cpp) puts a shelf of them in the
// LoadContext. A build or a run without one leaves it null, and a clip then
// never goes on a deck.
//
// A shelf draws the frame whose presentation time is the last at or before
// the moment asked for. It decodes ahead on threads of its own, so in steady
// play a draw only copies a frame that is ready; one that is not is waited
// for, up to the frame's deadline when the frame has one (a live run), and
// always otherwise (headless, a render, the frames a seek replays).
#pragma once

#include <cstdint>
#include <string_view>

#include "core/clip_fit.h"

namespace quild {

struct ClipFacts {
    int64_t length_us = 0;  // from the first frame's time to the end of the last
    int64_t frame_us = 0;   // a frame's usual length
    int64_t frames = 0;     // how many frames it has
    bool sequence = false;  // numbered pictures: frame k is at k / fps, whatever length_us says
};

// What a deck shows of a clip in one frame.
struct ClipDraw {
    uint8_t deck = 0;
    std::string_view name;           // after "clip."
    int64_t at_us = 0;               // the moment shown
    const int64_t* ahead = nullptr;  // the moments likely next, nearest first
    int32_t ahead_count = 0;
    double fps = 25.0;  // picture sequences
    ClipFit fit = ClipFit::Fit;
    int32_t show_time = 0;    // ms: the frame's show time
    int64_t deadline_us = 0;  // CLOCK_MONOTONIC: when to give up; 0: never
};

class ClipShelf {
  public:
    virtual ~ClipShelf() = default;
    // At load: opens each clip the show names, naming on stderr those that
    // cannot be opened.
    virtual void load() = 0;
    // The clip NAME (after "clip."), opened the first time it is asked for;
    // null when it cannot be opened (named on stderr once).
    virtual const ClipFacts* open(std::string_view name) = 0;
    // Draws the clip's frame at `draw.at_us` into `target` (640 x 480): the
    // frame, or when it came too late the deck's frame before it (black when
    // there is none), counted as a late frame of that clip.
    virtual void draw(const ClipDraw& draw, uint32_t* target) = 0;
    // How many of the clip NAME's frames came too late in this run.
    virtual uint64_t late_frames(std::string_view name) const = 0;
};

}  // namespace quild
