// A clip's time from the show time: the moment each mode shows, the anchor
// that keeps a speed change or a cue continuous, the parameters' values and
// the names that can name a clip.
#include "resources/clip/clip_time.h"

#include <gtest/gtest.h>

#include <string>

namespace quild {
namespace {

constexpr int64_t kLength = 4'000'000;  // 100 frames of 40 ms

// The slot went on at show time 0, and in and out are in seconds. An out of 0 plays to the clip's
// end.
ClipSlot slot_in(ClipMode mode, double in_s = 0, double out_s = 0) {
    ClipSlot slot = fresh_clip_slot("clip.a.mp4", 0);
    slot.mode = uint8_t(mode);
    slot.in_s = in_s;
    slot.out_s = out_s;
    return slot;
}

struct PlaceCase {
    const char* what;
    ClipSlot slot;
    int64_t c;
    int64_t at;  // -1: ended
};

// Loop wraps modulo the length, so -1 gives 3,999,999. Once ends at the length or when more than
// one length back. Hold clamps. PingPong reflects with a period of 8,000,000, so 5,000,000 gives 2
// × 4,000,000 − 1 − 5,000,000 = 2,999,999. In and out of 1 and 2 s make a 1,000,000 window
// starting at 1,000,000. An out before the in plays from the in to the end.
TEST(ClipTime, EachModeShowsItsMomentOfTheClip) {
    const PlaceCase cases[] = {
        {"loop, start", slot_in(ClipMode::Loop), 0, 0},
        {"loop, last moment", slot_in(ClipMode::Loop), 3'999'999, 3'999'999},
        {"loop, again", slot_in(ClipMode::Loop), 4'000'000, 0},
        {"loop, backwards from the start wraps to the end", slot_in(ClipMode::Loop), -1, 3'999'999},
        {"loop, twice round backwards", slot_in(ClipMode::Loop), -8'000'000, 0},
        {"once, last moment", slot_in(ClipMode::Once), 3'999'999, 3'999'999},
        {"once, past the end", slot_in(ClipMode::Once), 4'000'000, -1},
        {"once, backwards from the end", slot_in(ClipMode::Once), -1, 3'999'999},
        {"once, backwards past the start", slot_in(ClipMode::Once), -4'000'001, -1},
        {"hold, past the end", slot_in(ClipMode::Hold), 10'000'000, 3'999'999},
        {"hold, backwards past the start", slot_in(ClipMode::Hold), -10'000'000, 0},
        {"pingpong, at the turn", slot_in(ClipMode::PingPong), 4'000'000, 3'999'999},
        {"pingpong, on the way back", slot_in(ClipMode::PingPong), 5'000'000, 2'999'999},
        {"pingpong, round again", slot_in(ClipMode::PingPong), 8'000'000, 0},
        {"in and out, start", slot_in(ClipMode::Loop, 1, 2), 0, 1'000'000},
        {"in and out, wraps at out", slot_in(ClipMode::Loop, 1, 2), 1'000'000, 1'000'000},
        {"in and out, backwards", slot_in(ClipMode::Loop, 1, 2), -1, 1'999'999},
        {"out before in plays to the clip's end", slot_in(ClipMode::Loop, 3, 1), 999'999,
         3'999'999},
        {"out past the end is the end", slot_in(ClipMode::Hold, 0, 9), 7'000'000, 3'999'999},
    };
    for (const PlaceCase& c : cases) {
        SCOPED_TRACE(c.what);
        const ClipPlace place = clip_place(c.slot, kLength, c.c);
        EXPECT_EQ(place.ended, c.at < 0);
        // at_us is compared only when the clip has not ended.
        if (c.at >= 0) {
            EXPECT_EQ(place.at_us, c.at);
        }
    }
}

// Show time is in ms and the clock in µs: going on at 500 means 1500 reads 1,000,000. Each speed
// change re-anchors at the current clock, so speed -1 from 3,000,000 at 2500 reaches 1,500,000 at
// 4000. An offset sets the clock outright, and the reversed speed still runs after it.
TEST(ClipTime, ASpeedChangeOrACueMovesOnFromWhereTheClipStands) {
    ClipSlot slot = fresh_clip_slot("clip.a.mp4", 500);  // went on at 0.5 s
    EXPECT_EQ(clip_clock(slot, 500), 0);
    EXPECT_EQ(clip_clock(slot, 1500), 1'000'000);
    set_clip_param(slot, kClipSpeed, 2, 1500);
    EXPECT_EQ(clip_clock(slot, 1500), 1'000'000);  // no jump
    EXPECT_EQ(clip_clock(slot, 2000), 2'000'000);
    set_clip_param(slot, kClipSpeed, -1, 2500);
    EXPECT_EQ(clip_clock(slot, 2500), 3'000'000);
    EXPECT_EQ(clip_clock(slot, 4000), 1'500'000);
    set_clip_param(slot, kClipOffset, 2.5, 5000);  // a cue
    EXPECT_EQ(clip_clock(slot, 5000), 2'500'000);
    EXPECT_EQ(clip_clock(slot, 5100), 2'400'000);
    EXPECT_EQ(slot.went_on_ms, 500);
    // Half speed rounds the same way every time.
    set_clip_param(slot, kClipSpeed, 0.5, 6000);
    EXPECT_EQ(clip_clock(slot, 6001), clip_clock(slot, 6000) + 500);
}

// Entries step by one 40,000 µs clip frame even though the show frame is shorter. With 0 as the
// fourth argument, the first entry is 40,000. At speed -4 the first step back from 0 wraps to
// 4,000,000 − 40,000. In Once mode from 3,900,000 only two entries fit, and speed 0 gives none.
TEST(ClipTime, DecodingAheadFollowsTheSpeedAndStopsWhereTheClipEnds) {
    int64_t ahead[kClipAhead];
    ClipSlot slot = slot_in(ClipMode::Loop);
    // A show frame of 10 ms moves a clip of 40 ms frames by less than a frame.
    ASSERT_EQ(clip_ahead(slot, kLength, 40'000, 0, 10, ahead), kClipAhead);
    EXPECT_EQ(ahead[0], 40'000);
    EXPECT_EQ(ahead[5], 240'000);
    slot.speed = -4;  // 40 ms a show frame, backwards, wrapping at the start
    ASSERT_EQ(clip_ahead(slot, kLength, 40'000, 0, 10, ahead), kClipAhead);
    EXPECT_EQ(ahead[0], 3'960'000);
    slot = slot_in(ClipMode::Once);
    EXPECT_EQ(clip_ahead(slot, kLength, 40'000, 3'900'000, 20, ahead), 2);
    slot.speed = 0;
    EXPECT_EQ(clip_ahead(slot, kLength, 40'000, 0, 10, ahead), 0);
}

struct ParamCase {
    int32_t index;
    const char* text;
    bool taken;
    double value;
};

// A null return means taken, and anything else is the reason. value starts at -99, so a taken case
// proves it was written. Speed takes integers only. Mode takes a name or 0 to 3, and fit takes
// fill or stretch. in must not be negative and fps must be above 0. Index 7, index -1 and a
// leading space are refused.
TEST(ClipParams, ValuesAreNumbersInRangeOrTheNamesOfValues) {
    const ParamCase cases[] = {
        {kClipSpeed, "2", true, 2},
        {kClipSpeed, "-4", true, -4},
        {kClipSpeed, "4.5", false, 0},
        {kClipSpeed, "fast", false, 0},
        {kClipMode, "pingpong", true, 2},
        {kClipMode, "3", true, 3},
        {kClipMode, "1.5", false, 0},
        {kClipMode, "4", false, 0},
        {kClipIn, "1.25", true, 1.25},
        {kClipIn, "-1", false, 0},
        {kClipOut, "0", true, 0},
        {kClipFitParam, "fill", true, 1},
        {kClipFitParam, "stretch", true, 2},
        {kClipFitParam, "crop", false, 0},
        {kClipOffset, "10", true, 10},
        {kClipFps, "30", true, 30},
        {kClipFps, "0", false, 0},
        {7, "1", false, 0},
        {-1, "1", false, 0},
        {kClipSpeed, " 1", false, 0},
    };
    for (const ParamCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.index) + " " + c.text);
        double value = -99;
        const char* why = read_clip_param(c.index, c.text, value);
        EXPECT_EQ(why == nullptr, c.taken) << (why ? why : "");
        if (c.taken) {
            EXPECT_EQ(value, c.value);
        }
    }
}

// With 4 as the last argument, speed runs from -4 at controller 0 through 0 at 64, at 16 steps per
// unit. The top of the range reaches 4 for in and 2 for mode and fit. out and fps stay above 0
// even at controller 0.
TEST(ClipParams, ControllersSpanEachParameter) {
    EXPECT_EQ(clip_controller_value(kClipSpeed, 64, 4), 0);
    EXPECT_EQ(clip_controller_value(kClipSpeed, 80, 4), 1);
    EXPECT_EQ(clip_controller_value(kClipSpeed, 0, 4), -4);
    EXPECT_EQ(clip_controller_value(kClipMode, 95, 4), 2);
    EXPECT_EQ(clip_controller_value(kClipFitParam, 127, 4), 2);
    EXPECT_EQ(clip_controller_value(kClipIn, 127, 4), 4);
    EXPECT_GT(clip_controller_value(kClipOut, 0, 4), 0);  // 0 would mean the end
    EXPECT_EQ(clip_controller_value(kClipFps, 0, 4), 1);
}

// A name needs the clip. prefix and a non-empty relative rest; backslashes are allowed, but any ..
// component or leading slash is refused. At most one %d or zero-padded %0Nd may number a sequence,
// so %4d, %s and two placeholders fail. A 31-character name is too long.
TEST(ClipNames, ANameIsAFileOfTheShowOrANumberedSequence) {
    const struct {
        const char* name;
        bool good;
    } cases[] = {
        {"clip.loop.mp4", true},
        {"clip.clips\\intro.mov", true},
        {"clip.intro_%04d.png", true},
        {"clip.intro_%d.png", true},
        {"clip.", false},
        {"clip.../secret.mp4", false},
        {"clip.a/../../b.mp4", false},
        {"clip./etc/x.mp4", false},
        {"clip.intro_%4d.png", false},
        {"clip.a_%d_%d.png", false},
        {"clip.a_%s.png", false},
        {"clip.123456789012345678901234567", false},  // 32 bytes with its NUL
        {"loop.mp4", false},
    };
    for (const auto& c : cases) EXPECT_EQ(clip_name_problem(c.name) == nullptr, c.good) << c.name;
}

}  // namespace
}  // namespace quild
