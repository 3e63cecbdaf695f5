// The pictures of the author's manual: each one a frame of a short score
// played on the default show.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace manual {

// How a 640 x 480 frame becomes a 320 x 240 picture.
enum class Shrink : uint8_t {
    kAverage,  // each picture pixel the mean of its 2 x 2 frame pixels
    kSample,   // each picture pixel the top-left of its 2 x 2 (keeps one-row stripes apart)
};

struct Cue {
    int32_t ms;         // show time of the event
    std::string event;  // "name,argument" as a score line writes it after the time
};

struct Shot {
    std::string file;  // picture file name, e.g. "effect_tv_q.jpg"
    std::vector<Cue> cues;
    int32_t at_ms;  // the frame presented at this show time is the picture
    Shrink shrink = Shrink::kAverage;
    std::vector<std::string> plugins = {};  // frei0r plugins the shot needs
    bool clip = false;                      // it plays the test card clip (clip_card.h)
    // An outputs file of one output: the picture is that output's picture
    // of the frame (its size, warp and soft edges), not the frame shrunk.
    std::string outputs = {};
    bool test_card = false;  // the output's grid test card instead of the frame
};

// Every picture: effects first, then each transition at three fader values,
// then frei0r plugins on the decks and as transitions, then a video clip,
// then outputs.
std::vector<Shot> manual_shots();

// The score text of a shot: one HH:MM:SS.mmm,name,argument line per cue, then EOF.
std::string shot_score(const Shot& shot);

}  // namespace manual
