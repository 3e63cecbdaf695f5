/*
 * Reports, for --check, on each clip the score puts on a deck. clip_uses walks the score once and
 * tracks which clip each deck holds through effect and mixer events. It marks a clip when a param
 * event on its deck makes it play backwards, ping-pong, take an offset or start past 0.
 * check_clips then opens each clip through open_clip_named, as a run does. It reports a clip that
 * fails to open; otherwise it adds a summary line, any probe warning, and codec advice when the
 * clip is jumped in and its longest keyframe gap exceeds one second.
 */
#include "show/features/clip_check.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "events/argument.h"
#include "resources/clip/clip_slot.h"
#include "show/engine.h"
#include "show/feature.h"
#include "show/features/clip_shelf.h"

namespace quild {
namespace {

// Keyframes further apart than this make a jump in a clip slow (a second of
// frames decoded for one shown).
constexpr int64_t kQuickJumpUs = 1'000'000;

// Truncates to whole milliseconds and prints M:SS.mmm; e.g. 83'456'789 us gives ms 83456, so
// "1:23.456".
std::string seconds_text(int64_t us) {
    char text[48];
    const int64_t ms = us / 1000;
    std::snprintf(text, sizeof text, "%lld:%02lld.%03lld", static_cast<long long>(ms / 60000),
                  static_cast<long long>(ms / 1000 % 60), static_cast<long long>(ms % 1000));
    return text;
}

int32_t deck_of(std::string_view word) {
    // Any word other than "down" or "up" gives -1, which callers use to skip the event.
    return word == "down" ? 0 : word == "up" ? 1 : -1;
}

// The clips of the score, each with whether it is played backwards or
// jumped in (a cue, pingpong, an in point), following the decks through the
// score as a run would.
std::map<std::string, bool> clip_uses(const Sequence& score) {
    std::map<std::string, bool> jumps;
    // What each deck holds at this point of the score: the clip's NAME without its prefix, or
    // empty for a non-clip effect.
    std::string on[2];
    for (const SequenceEntry* e = &score.first; e != score.end; e = e->next) {
        const ArgumentFields f =
            split_argument(std::string_view(e->argument, strnlen(e->argument, sizeof e->argument)));
        const std::string_view event = e->name;
        const int32_t deck = deck_of(f.first);
        if (event == "effect" && deck >= 0) {
            const bool clip = is_clip_name(f.second) && clip_name_problem(f.second) == nullptr;
            // A non-clip effect or a faulty clip name clears the deck, so later params on it are
            // not credited to the previous clip.
            on[deck] = clip ? std::string(f.second.substr(kClipPrefix.size())) : std::string();
            // emplace leaves an existing entry alone, so a clip already marked as jumped stays
            // marked when it is put on again.
            if (clip) jumps.emplace(on[deck], false);
        } else if (event == "mixer") {
            if (f.first == "swap_effects") std::swap(on[0], on[1]);
            if (f.first == "copy_effect_down") on[0] = on[1];
            if (f.first == "copy_effect_up") on[1] = on[0];
        } else if (event == "param" && deck >= 0 && !on[deck].empty()) {
            const int32_t index = read_number(f.second);
            double value = 0;
            // A param whose value cannot be read marks nothing.
            if (read_clip_param(index, f.rest, value) != nullptr) continue;
            // An offset counts whatever its value; an in point counts only above 0, since 0 is the
            // clip's start.
            const bool jump = (index == kClipSpeed && value < 0) ||
                              (index == kClipMode && value == double(ClipMode::PingPong)) ||
                              index == kClipOffset || (index == kClipIn && value > 0);
            if (jump) jumps[on[deck]] = true;
        }
    }
    // The map yields the clips in name order, so the report lists them sorted.
    return jumps;
}

std::string describe(const std::string& name, const media::ClipSummary& s) {
    char text[256];
    std::snprintf(text, sizeof text,
                  "clip.%s: %s, %d x %d, %.3g fps, %s (%lld frames), a keyframe every %lld "
                  "frames at most (%s)",
                  name.c_str(), s.codec.c_str(), s.width, s.height, s.fps,
                  seconds_text(s.length_us).c_str(), static_cast<long long>(s.frames),
                  static_cast<long long>(s.longest_gop),
                  seconds_text(s.longest_gop * s.frame_us).c_str());
    return text;
}

}  // namespace

void check_clips(Engine& engine, const RunSettings&, CheckReport& report) {
    for (const auto& [name, jumps] : clip_uses(engine.sequence)) {
        const media::ClipProbe probe = open_clip_named(engine.pack, name);
        if (!probe.media) {
            report.add("clip." + name + ": cannot be opened: " + probe.reason);
            continue;
        }
        const media::ClipSummary& s = probe.summary;
        report.summary.push_back(describe(name, s));
        if (!probe.warning.empty())
            report.summary.push_back("clip." + name + ": warning: " + probe.warning);
        // Example: a longest gap of 250 frames at 40000 us is 10 s, over the limit, so advice is
        // added; 25 such frames are exactly 1 s, which is not over.
        if (jumps && s.longest_gop * s.frame_us > kQuickJumpUs)
            report.summary.push_back(
                "clip." + name + ": the score jumps in it or plays it backwards, and a jump " +
                "decodes from the keyframe before it (up to " +
                seconds_text(s.longest_gop * s.frame_us) +
                " of frames): an intra-frame codec jumps at once, e.g. ffmpeg -i " + name +
                " -c:v prores_ks -profile:v 0 -an clip.mov (or -c:v hap, or -c:v mjpeg -q:v 3)");
    }
}

}  // namespace quild
