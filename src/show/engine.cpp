/*
 * Sets up the engine's buffers and hands out views of them. allocate_frames sizes and zeroes them
 * once, and mixer_frames and effect_load_context package them for the mixer and for effect
 * loading, so allocate_frames must run before either is used.
 */
#include "show/engine.h"

namespace quild {

void allocate_frames(Engine& engine) {
    engine.frame_buffer.assign(kFramePixels, 0);
    for (auto& s : engine.scratch) s.assign(kSpareFramePixels, 0);
    engine.grey_scratch.assign(kFramePixels, 0);
    engine.render_target = engine.frame_buffer.data();
}

MixerFrames mixer_frames(Engine& engine) {
    // Only scratch frame 0 goes to the mixer.
    return MixerFrames{.target = engine.render_target,
                       .rng = engine.rng,
                       .show_time = engine.clock.show_time,
                       .scratch = engine.scratch[0],
                       .grey_scratch = engine.grey_scratch,
                       .deadline_us = engine.frame_deadline_us,
                       .event_time = engine.event_time};
}

LoadContext effect_load_context(Engine& engine) {
    return LoadContext{engine.pack, engine.status,   engine.images,
                       "",          &engine.plugins, engine.clips.get()};
}

}  // namespace quild
