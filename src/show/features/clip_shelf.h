// The clips feature's shelf: the effect API's clip shelf on media/clip/.
//
// A clip is found by its name in the show's folder (a file there) or in the
// pack (a member), opened (indexed and its first frame decoded) once per run
// and kept by name, a clip that cannot be opened too, so that it is named
// once. The show's own clips (every "effect,DECK,clip.NAME" of its score) are
// opened when it loads; others when a live event first names them.
//
// Two players decode ahead, one for each deck. A deck that asks for the clip
// the other deck's player holds, when the other deck has not drawn with it in
// this frame, takes that player over (after a swap of the decks), so that a
// swap costs no decoding; two decks showing one clip each keep their own.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "effect_api/clip_shelf.h"
#include "media/clip/clip_media.h"
#include "media/clip/clip_player.h"

namespace quild {

struct Engine;
struct Pack;

// Finds the clip NAME (what follows "clip.") in the show's folder or the
// pack and opens it; a NAME with %d or %0Nd is a picture sequence numbered
// from 0 or from 1. The probe's reason says why it cannot be played.
media::ClipProbe open_clip_named(const Pack& pack, std::string_view name);

class MediaClipShelf final : public ClipShelf {
  public:
    explicit MediaClipShelf(Engine& engine);
    ~MediaClipShelf() override;

    void load() override;
    const ClipFacts* open(std::string_view name) override;
    void draw(const ClipDraw& draw, uint32_t* target) override;
    uint64_t late_frames(std::string_view name) const override;

    // What a deck drew last, for the clip log.
    struct Drawn {
        int32_t show_time = -1;
        const std::string* name = nullptr;  // the clip's NAME
        int64_t frame = 0;
        bool late = false;
    };
    const Drawn& drawn(int32_t deck) const { return drawn_[deck & 1]; }

  private:
    struct Clip {
        std::shared_ptr<const media::ClipMedia> media;  // null: it cannot be opened
        ClipFacts facts;
        uint64_t late = 0;
    };
    int32_t player_for(uint8_t deck, const Clip& clip, int32_t show_time);

    Engine& engine_;
    std::map<std::string, Clip, std::less<>> clips_;
    media::ClipPlayer players_[2];
    int32_t deck_player_[2] = {0, 1};
    // Per player: the show time of its last draw and the deck it drew for.
    int32_t used_at_[2] = {-1, -1};
    uint8_t used_by_[2] = {0, 1};
    Drawn drawn_[2];
};

}  // namespace quild
