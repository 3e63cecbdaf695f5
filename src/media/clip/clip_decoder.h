// Decodes a clip's frames in presentation order from any frame on: a jump
// starts at the keyframe the frame is decoded from (the clip's index says
// which), so a frame comes out the same whichever way decoding got there.
// Internal to media/clip/.
#pragma once

#include <memory>

#include "media/clip/clip_av.h"

namespace quild::media {

class ClipDecoder {
  public:
    explicit ClipDecoder(std::shared_ptr<const ClipMedia> media);
    ~ClipDecoder();
    ClipDecoder(const ClipDecoder&) = delete;
    ClipDecoder& operator=(const ClipDecoder&) = delete;

    // Makes the next frames those from the keyframe of frame `index` on.
    // False when the clip cannot be read there.
    bool start_at(int64_t index);

    struct Decoded {
        int64_t index = -1;
        const AVFrame* frame = nullptr;  // valid until the next call; null when damaged
        bool damaged = false;            // the decoder reported an error in it
    };
    // From here on, frames before `until` other than those in `keep` are
    // not wanted: a frame no later frame refers to (a B-frame, mostly) is
    // then not decoded at all and never comes out, which takes a jump in a
    // long-GOP clip to its frame in about half the time. The frames that
    // come out are the same. start_at wants every frame again.
    void skip_before(int64_t until, const int64_t* keep, int32_t keep_count);

    // The next frame; false at the end of the clip (or when reading fails).
    bool next(Decoded& out);

    int64_t last_output() const { return last_; }       // the last frame `next` gave, or -1
    int32_t run_keyframe() const { return keyframe_; }  // the keyframe the run began at
    bool running() const { return running_; }

  private:
    bool open();
    bool seek_to(const ClipKeyframe& keyframe);
    bool next_picture(Decoded& out);  // a picture sequence's
    bool unwanted(const AVPacket& packet) const;

    std::shared_ptr<const ClipMedia> media_;
    std::unique_ptr<AvInput> input_;
    CodecPtr codec_;
    PacketPtr packet_;
    FramePtr frame_;
    int64_t until_ = -1;  // skip_before's
    int64_t keep_[16] = {};
    int32_t keep_count_ = 0;
    int64_t last_ = -1;
    int32_t keyframe_ = -1;
    int64_t next_picture_ = 0;
    bool held_packet_ = false;  // packet_ holds the first packet after a seek
    bool draining_ = false;
    bool running_ = false;
};

}  // namespace quild::media
