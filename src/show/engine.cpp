#include "show/engine.h"

namespace quild {

void allocate_frames(Engine& engine) {
    engine.frame_buffer.assign(kFramePixels, 0);
    for (auto& s : engine.scratch) s.assign(kSpareFramePixels, 0);
    engine.render_target = engine.frame_buffer.data();
}

}  // namespace quild
