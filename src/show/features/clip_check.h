// --check of a show's video clips: each clip the score names, found and
// opened as a run opens it, with its codec, size, rate, length and keyframe
// interval, and advice for a clip whose keyframes lie far apart when the
// score jumps in it or plays it backwards.
#pragma once

namespace quild {

struct CheckReport;
struct Engine;
struct RunSettings;

void check_clips(Engine& engine, const RunSettings& settings, CheckReport& report);

}  // namespace quild
