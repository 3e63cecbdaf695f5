// Every picture of the default show has one painter here. Painters are pure
// functions of their input: the same bytes on every run.
#pragma once

#include <vector>

#include "resources/image.h"

namespace showkit {

// What painters may depend on besides their own constants.
struct PaintInput {
    // Loudness of the soundtrack (0..1), one value per 50 ms of show time.
    std::vector<float> loudness;
};

using Painter = quild::Image (*)(const PaintInput&);

// Order and wipe maps (paint_maps.cpp)
quild::Image paint_splash_clear(const PaintInput&);
quild::Image paint_face_uncover(const PaintInput&);
quild::Image paint_face_sweep(const PaintInput&);
quild::Image paint_fface_fade(const PaintInput&);
quild::Image paint_headrot_fade(const PaintInput&);
quild::Image paint_burn_map(const PaintInput&);
quild::Image paint_blast_map(const PaintInput&);
quild::Image paint_tv_picture_map(const PaintInput&);
quild::Image paint_tv_mask_map(const PaintInput&);
quild::Image paint_rot_map_x(const PaintInput&);
quild::Image paint_rot_map_y(const PaintInput&);
quild::Image paint_tower_offset_x(const PaintInput&);
quild::Image paint_tower_offset_y(const PaintInput&);
quild::Image paint_signal_map(const PaintInput&);
quild::Image paint_tower_mask0(const PaintInput&);
quild::Image paint_tower_mask1(const PaintInput&);
quild::Image paint_headrot_shifts(const PaintInput&);
quild::Image paint_open_scan(const PaintInput&);
quild::Image paint_open_shift(const PaintInput&);
// Fader maps for the map transition, 0..kFaderMapCount-1.
inline constexpr int kShowFaderMaps = 8;
quild::Image paint_fader_map(int index);

// Textures and noise (paint_textures.cpp)
quild::Image paint_snow(const PaintInput&);
quild::Image paint_tv_texture(const PaintInput&);
quild::Image paint_tv_mask_texture(const PaintInput&);
quild::Image paint_rot_noise(const PaintInput&);
quild::Image paint_wild_noise(const PaintInput&);
quild::Image paint_headrot_back(const PaintInput&);
quild::Image paint_headrot_cover(const PaintInput&);
quild::Image paint_clouds(const PaintInput&);
quild::Image paint_open_cross(const PaintInput&);
quild::Image paint_wave(const PaintInput&);

// Heads (paint_heads.cpp)
quild::Image paint_face_photo(const PaintInput&);
quild::Image paint_face2_photo(const PaintInput&);
quild::Image paint_splash_head(const PaintInput&);
quild::Image paint_fface_strip1(const PaintInput&);
quild::Image paint_fface_strip2(const PaintInput&);
quild::Image paint_headrot_frames(const PaintInput&);
quild::Image paint_head_masks(const PaintInput&);
quild::Image paint_head_mask_b1(const PaintInput&);
quild::Image paint_head_mask_b2(const PaintInput&);

// Scenes standing in for photographs (paint_scenes.cpp)
quild::Image paint_brain(const PaintInput&);
quild::Image paint_rell(const PaintInput&);
quild::Image paint_wild1(const PaintInput&);
quild::Image paint_wild2(const PaintInput&);
quild::Image paint_wild3(const PaintInput&);
quild::Image paint_wild4(const PaintInput&);
quild::Image paint_wild5(const PaintInput&);
quild::Image paint_title_frames(const PaintInput&);
quild::Image paint_doc_frames(const PaintInput&);
quild::Image paint_rot_strip(const PaintInput&);

// Text pictures (paint_text.cpp)
quild::Image paint_tv_logo(const PaintInput&);
quild::Image paint_tv_logo_variant(const PaintInput&);
quild::Image paint_title_logo(const PaintInput&);
quild::Image paint_credits_main(const PaintInput&);
quild::Image paint_credits_name1(const PaintInput&);
quild::Image paint_credits_name2(const PaintInput&);
quild::Image paint_credits_alt(const PaintInput&);

// The tower (paint_tower.cpp)
quild::Image paint_tower(const PaintInput&);

}  // namespace showkit
