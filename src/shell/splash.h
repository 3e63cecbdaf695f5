// The start-up image shown while the effects load.
#pragma once

namespace quild {

struct Engine;

// Loads "quild\splash\head.tga" (grey) and draws it at (0, 0) into the render target.
void show_splash(Engine& engine);

}  // namespace quild
