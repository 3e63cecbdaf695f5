// The whole run of a show on one platform: display set-up, start, splash loop,
// init, MIDI and soundtrack, main loop, shutdown.
#pragma once

#include <string>

#include "platform/backend.h"
#include "platform/platform.h"
#include "show/show_builder.h"
#include "show/show_options.h"

namespace quild {

struct Engine;

// Runs the show with `engine.pack.path` as the data pack. Returns the exit
// status: 0 after a normal end; 1 when the display cannot be set up, a load
// fails ("quild: <first error>" on stderr), the start time lies after the end
// or the audio cannot start.
int run_show(Engine& engine, platform::Platform& platform, const ShowOptions& options);

// Loads everything a show loads, without a display or frames: the pack's
// directory, the score, every enabled effect's images and mesh, the colour
// table and the fader maps. Goes on after a failure as far as it can (not past
// an unreadable pack), so that `engine.status.errors` holds every problem.
// `score_file`, when given, is loaded instead of the pack's score.
void load_show(Engine& engine, const std::string& score_file = {});

// Runs a show the builder set up: opens its platform on `backend`, runs the
// show and finishes its features. Returns the exit status: 1 also when an
// off-screen display could not write its frames.
int run_built_show(ShowSetup& setup, const platform::Backend& backend);

}  // namespace quild
