// How the picture of one output reaches a feature other than the one that
// draws it. The outputs feature (--outputs FILE) draws each output's
// picture into the display before the flip; a feature that takes the
// picture of the output --output NAME names (--pipewire publishes it) adds
// a tap to `Engine::output_taps` when it starts and removes it when it
// goes, and the outputs feature calls every tap once it has drawn that
// output.
//
// The frame the picture belongs to is the one the features then hear of in
// `FeatureRun::after_frame`, with its presentation time: a tap copies what
// it keeps during the call and uses it there. A frame whose output could
// not be drawn (its picture could not be locked) calls no tap.
#pragma once

#include "platform/output_window.h"

namespace quild {

class OutputTap {
  public:
    virtual ~OutputTap() = default;
    // On the engine thread, before the flip: the named output's picture as
    // its window shows it (warp and soft edges; the overlay when that output
    // shows it; the points in mapping mode). Valid during the call only.
    // Allocates nothing and never waits.
    virtual void output_drawn(const platform::OutputPicture& picture) = 0;
};

}  // namespace quild
