// The performer's overlay (live/overlay.h) drawn with what the running show
// is doing.
#pragma once

#include "live/overlay.h"

namespace quild {

struct Engine;

OverlayView overlay_view(const Engine& engine);
void draw_overlay(const Engine& engine, const OverlaySurface& surface);

}  // namespace quild
