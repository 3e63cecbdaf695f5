#include "sync/ltc_tracker.h"

#include <cmath>
#include <cstdio>

namespace quild::sync {

namespace {

// How far from a rate's frame length the frames may run (the source's speed)
// and still point to that rate.
constexpr double kLengthTolerance = 0.06;
// A frame this much longer or shorter than the one measured before it marks
// a change of rate (24 to 25 fps is 4 %, 25 to 30 is 20 %): a frame's length
// is read to within 0.1 %, and a source's speed moves far less from one
// frame to the next.
constexpr double kRateStep = 0.03;
// The same for a frame heard alone, whose own length is all there is to
// compare with: its first sample, found after a gap, may be off by a few
// per cent of a frame, and only a step between rates far apart (25 to 30
// fps is 20 %) tells.
constexpr double kRoughRateStep = 0.1;
// Two frames in line whose lengths are this close are one length: far more
// than a frame's length is read to, far less than the stretch of a frame
// ended by a dropout.
constexpr double kSteadyStep = 0.01;
// How far from nominal the source's speed may be for wraps to decide a rate.
constexpr double kSpeedRange = 0.11;
// A frame at 24 fps played at half speed, the slowest the tracker follows.
constexpr int64_t kLongestFrameUs = 1000000 / 12;
// Half a frame at 30 fps: no source the tracker follows plays a frame this
// short; a decode this short is a fragment (labels misread at a dropout's
// edge), and a wrap it seems to make decides nothing.
constexpr int64_t kShortestFrameUs = 1000000 / 60;
// How much longer than the frame heard right before it a frame may be: a
// change of rate lengthens a frame by a quarter at most (30 fps to 24), and
// a speed moves far less from one frame to the next. A frame longer still
// had a silence inside it.
constexpr double kLongestStep = 1.25 * (1.0 + kRateStep);

TimecodeRate rate_of_count(int32_t count) {
    return count == 24   ? TimecodeRate::Fps24
           : count == 25 ? TimecodeRate::Fps25
                         : TimecodeRate::Fps30;
}

double distance(double fps, int32_t count) {
    return std::fabs(fps - count) / count;
}

// The labels per second the frames' length points to, among the rates that
// have label `label`: the nearest within the tolerance, unless another rate
// is nearly as near (24 and 25 are 4 % apart). 0: in doubt. `nearest` gets
// the nearest such rate whatever its distance (0: none has the label).
int32_t implied_count(double fps, int32_t label, int32_t& nearest) {
    nearest = 0;
    double best = 1e9;
    double second = 1e9;
    for (int32_t count : {24, 25, 30}) {
        if (label >= count) continue;
        const double d = distance(fps, count);
        if (d < best) {
            second = best;
            best = d;
            nearest = count;
        } else if (d < second) {
            second = d;
        }
    }
    if (nearest == 0 || best > kLengthTolerance) return 0;
    if (second <= kLengthTolerance && best * 2 > second) return 0;
    return nearest;
}

}  // namespace

// The frame's length, first sample to last, when the frame came right after
// the one decoded before it: the decoder was in step, and placed its start
// as exactly as its end. (Both are read with the same anchor, so a sound
// card's clock re-anchored between frames does not bend it.)
void LtcTracker::update_rate(const LtcFrame& frame) {
    const double own_us = double(frame.end_us - frame.start_us);
    const bool adjacent = heard_after(frame);
    const double fps = adjacent && own_us > 0 ? 1e6 / own_us : 0.0;
    const double own_fps = own_us > 0 ? 1e6 / own_us : 0.0;
    const auto far = [](double a, double b, double step) {
        return a > 0 && b > 0 && std::fabs(a / b - 1.0) > step;
    };
    // The frame before this one was heard alone: its own length is lone_fps_.
    const bool after_lone = heard_ && before_fps_ == 0.0;
    // A change of rate, after which what the labels were read at holds no
    // longer (a speed moves gradually):
    // - a frame in line whose length differs at a stroke from the last one
    //   measured in line (across a gap too);
    // - the first frame in line after one heard alone whose own length was
    //   far from it (30 fps frame 0 after a dropout, a wrap that decided 30
    //   fps, then 25 fps from the next second);
    // - a frame heard alone whose own length is far from the last length
    //   known (measured in line, else the last lone frame's own): 30 fps
    //   heard only between dropouts, then 25 fps after one;
    // - the drop-frame bit set or cleared: 29.97 fps begins or ends at the
    //   length of 30 fps (30 fps to :24, 29.97 fps from ;00 of the next
    //   second and back at :00 after ;24 is two rate changes, not two wraps
    //   of 25 fps).
    const bool changed =
        far(fps, heard_fps_, kRateStep) || (after_lone && far(fps, lone_fps_, kRoughRateStep)) ||
        (!adjacent && far(own_fps, heard_fps_ > 0 ? heard_fps_ : lone_fps_, kRoughRateStep)) ||
        (heard_ && frame.drop_frame != heard_frame_.drop_frame);
    // Two frames in line of one length, each heard right after the one
    // before it: what the length says is no glitch. (A length measured
    // before a gap is no witness: the last frame before each of two
    // dropouts may be stretched alike.)
    const bool steady =
        fps > 0 && before_fps_ > 0 && std::fabs(fps / before_fps_ - 1.0) <= kSteadyStep;
    before_fps_ = fps;
    if (!adjacent) lone_fps_ = own_fps;
    // Two wraps after the same label decide a rate only when the frames of
    // the second between them were all of one length: a run of labels 0 to 23
    // at 30 fps lengths, then frames of another length wrapping after 23
    // again, is two locates, not 24 fps.
    if (changed) {
        run_wrapped_from_ = -1;
        candidate_wrapped_from_ = -1;
    }
    length_stepped_ = changed;
    heard_ = true;
    heard_frame_ = frame;
    heard_end_us_ = frame.end_us;
    if (fps > 0) heard_fps_ = fps;

    if (frame.drop_frame) {
        rate_ = TimecodeRate::Fps2997Drop;
        rate_from_ = RateFrom::DropBit;
        return;
    }
    if (rate_ == TimecodeRate::Fps2997Drop || changed) rate_from_ = RateFrom::Doubt;
    if (frame.tc.frames >= labels_per_second(rate_)) {
        rate_from_ = RateFrom::Doubt;
        if (frame.tc.frames < 30) rate_ = rate_of_count(frame.tc.frames < 25 ? 25 : 30);
    }
    // Only a frame heard right after another has a length to go by: a
    // frame's own first sample is found less exactly than its end. Nor does
    // a frame whose length just changed at a stroke decide a rate by it: the
    // last frame before a dropout may end late (its last bit heard at the
    // next edge, a few per cent on), and 30 fps at 0.9 stretched so looks
    // like 25 fps. The rate is in doubt until the next frame in line has
    // the same length.
    if (fps == 0.0 || changed) return;
    int32_t nearest = 0;
    const int32_t implied = implied_count(fps, frame.tc.frames, nearest);
    // A rate the wraps decided gives way to the length only when two frames
    // in a row are clearly not that rate's (one frame before a dropout may be
    // a few per cent long), never to a length in doubt; a rate the length
    // decided holds only while the length points to it.
    if (implied != 0 && (rate_from_ <= RateFrom::Length ||
                         (steady && distance(fps, labels_per_second(rate_)) > kLengthTolerance))) {
        rate_ = rate_of_count(implied);
        rate_from_ = RateFrom::Length;
        return;
    }
    if (implied == 0 && rate_from_ == RateFrom::Length) rate_from_ = RateFrom::Doubt;
    if (rate_from_ == RateFrom::Doubt && nearest != 0) rate_ = rate_of_count(nearest);
}

// True when `frame` began where the frame decoded before it ended.
bool LtcTracker::heard_after(const LtcFrame& frame) const {
    const double own_us = double(frame.end_us - frame.start_us);
    return heard_ && std::fabs(double(frame.start_us - heard_end_us_)) < own_us / 4;
}

// True when `frame` began where the frame decoded before it ended and is
// far longer than that one: a silence inside it held its last bit back until
// the sound returned. It ended late, and marks nothing: read as one frame it
// would measure the source at half speed, and a run it confirmed would go on
// forwards, LOCKED, at that speed while the source did anything else. (The
// frame before may have come after a silence itself, its first sample found
// less exactly, but well within a quarter of a frame.)
bool LtcTracker::stretched(const LtcFrame& frame) const {
    const int64_t before_us = heard_frame_.end_us - heard_frame_.start_us;
    return heard_after(frame) &&
           double(frame.end_us - frame.start_us) > double(before_us) * kLongestStep;
}

// True when `frame` is one frame on from `from`. With the rate in doubt a
// step within a second is one at any rate that has the label, and a wrap
// decides the rate only where no faster rate could have skipped labels
// (after 29), or as the second wrap after the same label.
bool LtcTracker::continues(const Timecode& from, const LtcFrame& frame, bool from_run_end) {
    if (rate_known()) {
        if (follows(from, frame.tc, rate_)) return true;
    } else if (frame.tc.frames == from.frames + 1 && frame.tc.seconds == from.seconds &&
               frame.tc.minutes == from.minutes && frame.tc.hours == from.hours) {
        return true;
    }
    if (frame.drop_frame || !wraps(from, frame.tc)) return false;
    const int32_t count = from.frames + 1;
    // Wraps decide only a rate the frames' length allows at a speed the
    // tracker follows: 30 fps at 0.9 skipping six frames a second wraps
    // after 23 too, but its frames are far too short for 24 fps.
    if (!length_allows(count)) return false;
    // The wrapping frame's own length must allow it too: a frame heard after
    // a gap has no length measured against the one before, and a piece cut
    // short where another source begins (24.5 ms where 30 fps frames last
    // 33) decides nothing.
    const double own_us = double(frame.end_us - frame.start_us);
    if (own_us <= 0 || distance(1e6 / own_us, count) > kSpeedRange) return false;
    // Nor does a wrap after 29 decide 30 fps on a frame whose length just
    // changed at a stroke: that is a change of rate at the second, and the
    // new frames' length fits 30 only at another speed than the one before.
    if (count == 30 && !rate_known() && !length_stepped_) {
        rate_ = TimecodeRate::Fps30;
        rate_from_ = RateFrom::Wraps;
        return true;
    }
    if ((count == 24 || count == 25) && from_run_end && run_wrapped_from_ == from.frames &&
        run_first_.frames == 0 && run_ == count) {
        rate_ = rate_of_count(count);
        rate_from_ = RateFrom::Wraps;
        return true;
    }
    return false;
}

// True when the latest frame's length allows `count` labels a second at a
// speed the tracker follows (or no length was measured yet).
bool LtcTracker::length_allows(int32_t count) const {
    return heard_fps_ <= 0 || distance(heard_fps_, count) <= kSpeedRange;
}

// True when `frame` ends within a frame of the time the run reads then
// (across midnight, a day later).
bool LtcTracker::in_time(const LtcFrame& frame) const {
    if (!core_.marked()) return true;
    double off_ms = frame_end_ms(frame) - core_.expected_ms(frame.end_us);
    const double day_ms = timecode_ms({24, 0, 0, 0}, rate_);
    if (off_ms < -day_ms / 2) off_ms += day_ms;
    return std::fabs(off_ms) <= frame_ms(rate_);
}

// True when `next` ends within a frame of where `first` runs on to at the
// measured speed: heard one after the other, not across a silence.
bool LtcTracker::agrees_in_time(const LtcFrame& first, const LtcFrame& next) const {
    const double ran_ms = double(next.end_us - first.end_us) / 1000.0 * core_.speed();
    return std::fabs(frame_end_ms(next) - frame_end_ms(first) - ran_ms) <= frame_ms(rate_);
}

double LtcTracker::frame_end_ms(const LtcFrame& frame) const {
    return timecode_ms(frame.tc, rate_) + frame_ms(rate_);
}

void LtcTracker::restart_run(const LtcFrame& frame, int32_t wrapped_from) {
    last_ = frame;
    has_last_ = true;
    run_ = 1;
    run_first_ = frame.tc;
    run_wrapped_from_ = wrapped_from;
    core_.restart({frame_end_ms(frame), frame.end_us});
}

// Across a gap in the sound (the source stood, then went on from the same
// label) the marks before it measure no speed: they start anew, and the
// speed holds until the next frame.
void LtcTracker::extend_run(const LtcFrame& frame) {
    const bool gap = frame.start_us - last_.end_us > (frame.end_us - frame.start_us) / 4;
    last_ = frame;
    ++run_;
    if (gap)
        core_.restart({frame_end_ms(frame), frame.end_us});
    else
        core_.add({frame_end_ms(frame), frame.end_us});
}

void LtcTracker::frame(const LtcFrame& frame) {
    // A frame longer than the slowest rate's at half speed had a gap in its
    // sound (the decoder hears a frame's last bit at the next edge, after a
    // silence): when it ended is not known, and it is left out, as is a
    // fragment shorter than any frame a source plays, and a frame far longer
    // than the one heard right before it (a shorter silence inside it).
    const int64_t length_us = frame.end_us - frame.start_us;
    if (length_us < kShortestFrameUs || length_us > kLongestFrameUs || stretched(frame)) return;
    const TimecodeRate before = rate_;
    update_rate(frame);
    const bool in_line = has_last_ && continues(last_.tc, frame, true);
    const bool trusted = core_.trusted();
    // The marks of a run are all read at one rate: a rate found late for the
    // same frames starts them anew, and where that moves the time by more
    // than a frame the show moves too. Frames off the line at the new rate
    // belong to another run, and the old one keeps its marks.
    if (rate_ != before && in_line) {
        const double was_ms = core_.newest().ms;
        core_.restart({frame_end_ms(last_), last_.end_us});
        if (trusted && std::fabs(core_.newest().ms - was_ms) > frame_ms(rate_)) core_.report_jump();
    }
    // One label on is not enough: the frame must also end where the run
    // stands by then. After a pause (the source stood) or a dropout whose
    // first frame came out damaged with the very next label, the label fits
    // but the time does not, and one such frame is no proof: it waits for a
    // second in line with it, as any frame off the line does.
    if (in_line && in_time(frame)) {
        if (frame_end_ms(frame) < core_.newest().ms) {
            // Midnight: the labels start the day again, and so does the time.
            restart_run(frame, -1);
            if (trusted) core_.report_jump();
        } else {
            extend_run(frame);
        }
        has_candidate_ = false;
        if (core_.state() == SyncState::Freewheel) core_.set_state(SyncState::Locked);
        if (!trusted && run_ >= rules_.lock_frames && rate_known())
            core_.set_state(SyncState::Locked);
        if (!trusted && core_.state() != SyncState::Locked) core_.set_state(SyncState::Locking);
        // With the rate in doubt the labels may be read at the wrong rate:
        // the show waits until it is decided again.
        if (!rate_known()) core_.set_state(SyncState::Locking);
        return;
    }
    // A wrap marks the run it starts only at a length that allows it: frame 0
    // after label 23 in frames of 30 fps length is a skip, never half of the
    // evidence for 24 fps. Nor does a frame whose length just changed at a
    // stroke: that is a change of rate at the second (30 fps, then 25 fps at
    // 0.98 from :00 of a second whose :24 was then skipped wraps after 23
    // twice in frames of one length, 24 fps at 1.02 long).
    const int32_t wrapped_from = has_last_ && !length_stepped_ && wraps(last_.tc, frame.tc) &&
                                         length_allows(last_.tc.frames + 1)
                                     ? last_.tc.frames
                                     : -1;
    if (trusted) {
        // Off the line the show follows: wait for a second frame that agrees
        // before moving the show, so one damaged frame moves nothing.
        if (has_candidate_ && continues(candidate_.tc, frame, false) &&
            agrees_in_time(candidate_, frame)) {
            restart_run(candidate_, candidate_wrapped_from_);
            extend_run(frame);
            has_candidate_ = false;
            core_.set_state(rate_known() ? SyncState::Locked : SyncState::Locking);
            core_.report_jump();
            return;
        }
        candidate_ = frame;
        candidate_wrapped_from_ = wrapped_from;
        has_candidate_ = true;
        return;
    }
    restart_run(frame, wrapped_from);
    core_.set_state(rules_.lock_frames <= 1 && rate_known() ? SyncState::Locked
                                                            : SyncState::Locking);
}

SourceReading LtcTracker::read(int64_t now_us) {
    SourceReading reading = core_.read(now_us, frame_ms(rate_), last_.end_us, rules_);
    if (heard_) {
        char label[12];
        timecode_text(heard_frame_.tc, heard_frame_.drop_frame, label);
        std::snprintf(note_, sizeof note_, "heard %s, %.1f ms ago", label,
                      double(now_us - heard_frame_.end_us) / 1000.0);
        reading.note = note_;
    }
    return reading;
}

}  // namespace quild::sync
