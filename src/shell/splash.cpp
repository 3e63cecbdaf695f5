// The start-up image: one grey picture drawn at the top-left corner of the
// frame while the effects load. A smaller picture leaves the rest of the frame
// as it was; a larger one is cut at the frame's edges.
#include "shell/splash.h"

#include "effect_api/draw.h"
#include "show/engine.h"

namespace quild {

void show_splash(Engine& engine) {
    constexpr ImageExpect kSplash{kImageGrey, 1, 1};
    if (!load_image_expect(engine.pack, engine.status, "quild\\splash\\head.tga", engine.splash,
                           kSplash))
        return;
    blit_grey(engine.render_target, 0, 0, -1, -1, engine.splash, 0, 0);
}

}  // namespace quild
