// --link, --link-lead: the show follows or leads an Ableton Link session on
// the local network; show time counts beats at --link-bpm. Built where
// ableton-link-dev is.
#include "show/engine.h"
#include "show/feature.h"
#include "show/option_values.h"
#include "sync/link/link_leader.h"
#include "sync/link/link_source.h"

namespace quild {
namespace {

using S = RunSettings;
using V = std::string_view;

// Link options: --link follows a session, --link-lead leads one, --link-bpm sets the tempo either
// one uses.
const OptionRow kOptions[] = {
    {"--link", nullptr, nullptr,
     "follow the Ableton Link session on the local network: the beats\n"
     "since it started playing are the show position, its tempo the speed",
     [](S& s, V) { return s.link = true; }},
    {"--link-lead", nullptr, nullptr,
     "lead the Link session: it plays from \"now minus the show position\",\n"
     "with the show's beats on its bars; the show's end stops it",
     [](S& s, V) { return s.link_lead = true; }},
    {"--link-bpm", nullptr, "BPM",
     "the show's tempo on Link (default 120; the same on every machine)",
     [](S& s, V v) {
         // Recorded apart from the value so that the rule below can refuse --link-bpm without
         // --link or --link-lead, even when it is given the default.
         s.link_bpm_given = true;
         // Values outside 20 to 999 are refused and the message below is shown.
         return parse_number(v, s.link_bpm, 20.0, 999.0);
     },
     "write beats per minute from 20 to 999, e.g. 120 or 128.5"},
};

// A leader takes its time from the show's own clock, so no follower source may be combined with
// it; --link-bpm alone does nothing.
const OptionRule kRules[] = {
    {[](const S& s) { return s.link_lead && (s.link || !s.ltc_in.empty() || s.mtc_in); },
     "--link-lead leads from the show's own clock; it follows no --link, --ltc-in or --mtc-in"},
    {[](const S& s) { return s.link_bpm_given && !s.link && !s.link_lead; },
     "--link-bpm goes with --link or --link-lead"},
};

class LinkRun final : public FeatureRun {
  public:
    // The run owns the source and the leader; the show keeps only raw pointers to them, so the run
    // must outlive their use.
    std::unique_ptr<sync::LinkSource> source;
    std::unique_ptr<sync::LinkLeader> leader;
};

std::unique_ptr<FeatureRun> start(FeatureStart& start, std::string&) {
    const RunSettings& settings = start.settings;
    auto run = std::make_unique<LinkRun>();
    // A follower takes the session's position as its show time; a leader
    // sets it from its own.
    if (settings.link) {
        sync::LinkTrackerRules rules;
        // freewheel_ms is in milliseconds; the tracker rules take microseconds, e.g. 500 ms
        // becomes 500000.
        rules.freewheel_us = int64_t(settings.freewheel_ms) * 1000;
        run->source = std::make_unique<sync::LinkSource>(settings.link_bpm, rules);
        start.show.sync_source = run->source.get();
        // The sync offset is applied only when following; a leader sets the session from the
        // show's position.
        start.show.sync_offset_ms = settings.sync_offset;
    }
    if (settings.link_lead) {
        // Both blocks can run when both flags are set, since the rules above only tie --link-lead
        // to the follower options.
        run->leader = std::make_unique<sync::LinkLeader>(settings.link_bpm);
        start.show.sync_lead = run->leader.get();
    }
    return run;
}

}  // namespace

// The feature starts when the run follows or leads a session.
extern const Feature feature_link = {"link", kOptions, kRules,
                                     [](const S& s) { return s.link || s.link_lead; }, start};

}  // namespace quild
