// The manual's pictures as scores. Effects play alone on the down deck under
// the transition in force at start-up ("cross" at fader 0), which renders the
// down deck straight into the frame. Transitions mix the title cycle (down)
// with the open effect (up) at a moment when both are calm: after 218 frames
// the title shows its last frame plain and the open effect, fully uncovered,
// shows its first face alone.
#include "shots.h"

#include <cstdio>

#include "clip_card.h"

namespace manual {
namespace {

std::string deck(const char* deck_word, const char* effect) {
    return std::string("effect,") + deck_word + "," + effect;
}

std::string key(const char* deck_word, const char* k) {
    return std::string("key_down,") + deck_word + "," + k;
}

std::string clock_text(int32_t ms) {
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d", int(ms / 3600000), int(ms / 60000 % 60),
                  int(ms / 1000 % 60), int(ms % 1000));
    return text;
}

// At 100 frames a second frame n (from 1) is presented at (n - 1) x 10 ms.
constexpr int32_t frame_time(int32_t n) {
    return (n - 1) * 10;
}

// Title renders step its 20-step cycle once a frame; step 18 (frame 18, 38,
// ...) shows its last picture plain. Open renders alternate their mix
// sources; every even render shows the first face alone.
constexpr int32_t kCalmFrame = 218;

std::vector<Shot> effect_shots() {
    return {
        {"effect_splash.jpg",
         // The title's 118th render is its last picture plain; the splash then
         // dissolves it for 50 renders.
         {{0, deck("down", "quild_title")}, {frame_time(119), deck("down", "quild_splash")}},
         frame_time(168)},
        {"effect_title.jpg", {{0, deck("down", "quild_title")}}, frame_time(kCalmFrame)},
        {"effect_tv.jpg", {{0, deck("down", "quild_tv")}}, 61000},
        {"effect_tv_q.jpg", {{0, deck("down", "quild_tv")}, {2000, key("down", "Q")}}, 2300},
        {"effect_open.jpg", {{0, deck("down", "quild_open")}}, frame_time(10)},
        {"effect_headrot.jpg", {{0, deck("down", "quild_headrot")}}, 1000},
        {"effect_rot.jpg", {{0, deck("down", "quild_rot")}}, 1000},
        {"effect_fface.jpg", {{0, deck("down", "quild_fface")}}, 1000},
        {"effect_fface_q.jpg", {{0, deck("down", "quild_fface")}, {1000, key("down", "Q")}}, 1200},
        {"effect_up.jpg", {{0, deck("down", "quild_up")}}, 500},
        {"effect_doc.jpg", {{0, deck("down", "quild_doc")}}, frame_time(51), Shrink::kSample},
        {"effect_doc_w.jpg",
         {{0, deck("down", "quild_doc")}, {200, key("down", "W")}},
         frame_time(51),
         Shrink::kSample},
        {"effect_tower.jpg", {{0, deck("down", "quild_tower")}}, 2000},
        {"effect_tower_q.jpg", {{0, deck("down", "quild_tower")}, {1000, key("down", "Q")}}, 3000},
        {"effect_tower_w.jpg",
         {{0, deck("down", "quild_tower")}, {1000, key("down", "Q")}, {3000, key("down", "W")}},
         3100},
        {"effect_credits.jpg", {{0, deck("down", "quild_credits")}}, 1000},
        {"effect_wild.jpg", {{0, deck("down", "quild_wild")}}, 2000},
        {"effect_wild_q.jpg", {{0, deck("down", "quild_wild")}, {2000, key("down", "Q")}}, 2150},
        {"effect_end.jpg", {{0, deck("down", "quild_end")}}, 1020},
        {"effect_end_q.jpg",
         {{0, deck("down", "quild_end")}, {1000, key("down", "Q")}, {1000, key("down", "E")}},
         1050},
    };
}

const char* const kTransitionNames[] = {"cross",  "strobo", "stripe",   "fat_stripe", "shift1",
                                        "shift2", "map",    "luma_key", "shade",      "1stripe"};
const int32_t kFaderValues[] = {64, 128, 192};
// "strobo" shows one whole deck a frame, drawn at random; these frames (near
// the calm one) show at 64 the down deck, at 128 and 192 the up deck.
const int32_t kStroboFrames[] = {221, 221, 219};

Shot transition_shot(const std::string& name, int32_t fader, int32_t frame) {
    char file[64];
    std::snprintf(file, sizeof file, "transition_%s_%03d.jpg", name.c_str(), int(fader));
    Shot shot;
    shot.file = file;
    shot.cues = {{0, deck("down", "quild_title")},
                 {0, deck("up", "quild_open")},
                 {0, "fader," + name},
                 {0, "value,cross_fade," + std::to_string(fader)}};
    shot.at_ms = frame_time(frame);
    // Row stripes would blur into a cross-fade if rows were averaged.
    if (name == "stripe" || name == "1stripe" || name == "fat_stripe")
        shot.shrink = Shrink::kSample;
    return shot;
}

// frei0r plugins whose output depends only on their input and time (so a
// picture is the same whatever shots came before).
std::vector<Shot> plugin_shots() {
    std::vector<Shot> shots = {
        {"frei0r_lissajous0r.jpg",
         {{0, deck("down", "frei0r.lissajous0r")}, {0, "param,down,0,0.3"}},
         1000,
         Shrink::kAverage,
         {"frei0r.lissajous0r"}},
        {"frei0r_pixeliz0r.jpg",
         {{0, deck("down", "quild_title")},
          {0, "filter,down,frei0r.pixeliz0r"},
          {0, "param,down1,0,0.03"},
          {0, "param,down1,1,0.04"}},
         frame_time(kCalmFrame),
         Shrink::kSample,
         {"frei0r.pixeliz0r"}},
        {"frei0r_cartoon.jpg",
         {{0, deck("down", "quild_fface")}, {0, "filter,down,frei0r.cartoon"}},
         1000,
         Shrink::kAverage,
         {"frei0r.cartoon"}},
    };
    for (const char* mixer : {"screen", "difference"}) {
        Shot shot = transition_shot(std::string("frei0r.") + mixer, 160, kCalmFrame);
        shot.file = std::string("frei0r_") + mixer + ".jpg";
        shot.plugins = {std::string("frei0r.") + mixer};
        shots.push_back(shot);
    }
    return shots;
}

// Outputs (--outputs): the television effect, warped as projectors show it.
std::vector<Shot> output_shots() {
    const std::vector<Cue> tv = {{0, deck("down", "quild_tv")}};
    Shot keystone{"output_keystone.jpg", tv, 61000};
    keystone.outputs =
        "output wall\n  display 0 window 480x270\n  corners 40 12  452 30  470 262  20 240\n"
        "  sampling bilinear\n";
    Shot left{"output_blend_left.jpg", tv, 61000};
    left.outputs =
        "output left\n  display 0 window 320x270\n  region 0 0 352 480\n"
        "  corners 0 0  320 0  320 270  0 270\n  blend right 64 gamma 2.2\n  black 12\n";
    Shot right{"output_blend_right.jpg", tv, 61000};
    right.outputs =
        "output right\n  display 1 window 320x270\n  region 288 0 352 480\n"
        "  corners 0 0  320 0  320 270  0 270\n  blend left 64 gamma 2.2\n  black 12\n";
    Shot mesh{"output_mesh.jpg", tv, 61000};
    mesh.outputs =
        "output dome\n  display 0 window 480x270\n  mesh 3 3\n"
        "    30 20   240 0    450 20\n    10 135  240 135  470 135\n    30 250  240 270  450 250\n"
        "  sampling bilinear\n";
    Shot card = keystone;
    card.file = "output_test_card.jpg";
    card.test_card = true;
    return {keystone, left, right, mesh, card};
}

}  // namespace

std::vector<Shot> manual_shots() {
    std::vector<Shot> shots = effect_shots();
    for (const std::string name : kTransitionNames) {
        for (int i = 0; i < 3; ++i) {
            const int32_t frame = name == "strobo" ? kStroboFrames[i] : kCalmFrame;
            shots.push_back(transition_shot(name, kFaderValues[i], frame));
        }
    }
    // The map transition with the second map (a diagonal) and its outline.
    Shot outline = transition_shot("map", 128, kCalmFrame);
    outline.file = "transition_map_outline.jpg";
    outline.cues.push_back({0, "value,fader_map_num,1"});
    outline.cues.push_back({0, "value,fader_outline,1"});
    shots.push_back(outline);
    for (Shot& shot : plugin_shots()) shots.push_back(std::move(shot));
    // The 16:9 card at 10 pictures a second, its fifth picture, as it fits
    // (bars above and below) and as it fills (its sides cut).
    for (const char* fit : {"fit", "fill"}) {
        Shot shot;
        shot.file = std::string("clip_") + fit + ".jpg";
        shot.cues = {{0, deck("down", kClipCard)},
                     {0, "param,down,6,10"},
                     {0, std::string("param,down,4,") + fit}};
        shot.at_ms = 450;
        shot.clip = true;
        shots.push_back(shot);
    }
    for (Shot& shot : output_shots()) shots.push_back(std::move(shot));
    return shots;
}

std::string shot_score(const Shot& shot) {
    std::string text;
    for (const Cue& cue : shot.cues) text += clock_text(cue.ms) + "," + cue.event + "\n";
    text += "EOF\n";
    return text;
}

}  // namespace manual
