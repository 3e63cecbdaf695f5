// Plays one clip for a deck: a thread of its own decodes the frames a deck
// will want into a small ring of frames already scaled to 640 x 480, so that
// in steady play a draw only copies a frame that is ready.
//
// Each draw says which frame the deck shows now and which it will likely
// show next (nearest first); the thread decodes the first of them the ring
// lacks, from its keyframe when it is not just ahead of where decoding
// stands (a jump, reverse play), and keeps every wanted frame it passes.
// A draw whose frame is not ready waits for it, until `deadline_us` when
// there is one, and then shows the frame it drew last (a late frame).
//
// A damaged frame (the decoder reports an error in it, or it never comes
// out) shows the last whole frame decoded since its keyframe, black when
// there is none, with one warning per clip. What a frame shows therefore
// never depends on the way decoding got there.
#pragma once

#include <cstdint>
#include <memory>

#include "core/clip_fit.h"
#include "media/clip/clip_media.h"

namespace quild::media {

inline constexpr int32_t kPlayerAhead = 12;  // frames a draw may name as next

struct ClipWant {
    int64_t frame = 0;  // the frame shown now
    int64_t ahead[kPlayerAhead] = {};
    int32_t ahead_count = 0;
    ClipFit fit = ClipFit::Fit;

    bool operator==(const ClipWant& other) const;
};

enum class ClipShown : uint8_t {
    Frame,  // the frame wanted
    Late,   // the frame before it: the wanted one was not ready by the deadline
};

class ClipPlayer {
  public:
    ClipPlayer();
    ~ClipPlayer();
    ClipPlayer(const ClipPlayer&) = delete;
    ClipPlayer& operator=(const ClipPlayer&) = delete;

    // The clip it plays from now on.
    void play(std::shared_ptr<const ClipMedia> media);
    const ClipMedia* media() const;

    // Draws `want.frame` into `target` (640 x 480). `deadline_us` is
    // CLOCK_MONOTONIC microseconds; 0 waits as long as decoding takes.
    ClipShown draw(const ClipWant& want, int64_t deadline_us, uint32_t* target);
    // Starts decoding the frames `want` names without waiting for them: a
    // clip the show will put on a deck is ready when it goes on.
    void prepare(const ClipWant& want);

  private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace quild::media
