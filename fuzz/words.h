// The engine's vocabulary, for building events that the interpreter knows.
#pragma once

namespace quild::fuzz {

inline constexpr const char* kEventNames[] = {
    "effect", "key_down", "key_up", "mixer", "value", "fader", "midi", "mouse_position",
    "mouse_buttons", "start", "end",
};

inline constexpr const char* kArgumentWords[] = {
    "down", "up", "downup", "lctrl", "rctrl", "swap_effects", "copy_effect_up",
    "copy_effect_down", "init_down_effect", "init_up_effect", "init_downup_effect",
    "cross_fade", "fader_invert", "fader_outline", "fader_map_num", "seq_play",
    "quild", "quild_splash", "quild_tv", "quild_open", "quild_title", "quild_headrot",
    "quild_rot", "quild_fface", "quild_up", "quild_doc", "quild_tower", "quild_credits",
    "quild_wild", "quild_end", "black", "cross", "strobo", "stripe", "fat_stripe", "shift1",
    "shift2", "map", "luma_key", "shade", "1stripe", "Q", "W", "E", "R", "A", "0", "1", "-1",
    "255", "256", "2147483647", "-2147483648",
};

}  // namespace quild::fuzz
