/*
 * Checks and reads a deck clip's name and parameters. clip_name_problem vets an effect name before
 * fresh_clip_slot copies it into a slot. read_clip_param turns the text of a param event into a
 * number, and clip_controller_value turns a controller's 0-127 into the same units. The
 * kClipParams rows, indexed by the kClip* numbers, hold each parameter's range and, for mode and
 * fit, the words that stand for 0, 1, 2 and so on. read_clip_param takes its bounds and its words
 * from these rows.
 */
#include "resources/clip/clip_slot.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "resources/frei0r/plugin_slot.h"

namespace quild {
namespace {

constexpr const char* kModeWords[] = {"loop", "once", "pingpong", "hold"};
constexpr const char* kFitWords[] = {"fit", "fill", "stretch"};
// Serves as the high bound of the in, out and offset rows.
constexpr double kLongest = 86400.0;  // a day: more than any clip plays

// Parts of a path, split at '/' and '\': none may be "..".
bool climbs_out(std::string_view name) {
    // Running up to size() inclusive also checks the part after a trailing separator. Once the
    // last part ends at size(), from becomes size() + 1 and the loop stops. Example: "a/../b"
    // splits into "a", "..", "b" and is refused, while "a..b" is one part and passes.
    size_t from = 0;
    while (from <= name.size()) {
        size_t end = name.find_first_of("/\\", from);
        if (end == std::string_view::npos) end = name.size();
        if (name.substr(from, end - from) == "..") return true;
        from = end + 1;
    }
    return false;
}

// One '%' at most, followed by "d" or "0Nd" with N 1-9.
bool good_pattern(std::string_view name) {
    const size_t at = name.find('%');
    if (at == std::string_view::npos) return true;
    // A second '%' anywhere after the first refuses the name, so "%d_%d" is not a sequence.
    if (name.find('%', at + 1) != std::string_view::npos) return false;
    const std::string_view conversion = name.substr(at + 1);
    // Anything may follow the conversion, so "shot%d.jpg" and "intro_%04d.png" pass. "%4d" and
    // "%010d" fail, because only '0', then a digit 1-9, then 'd' is allowed.
    if (conversion.substr(0, 1) == "d") return true;
    return conversion.size() >= 3 && conversion[0] == '0' && conversion[1] >= '1' &&
           conversion[1] <= '9' && conversion[2] == 'd';
}

}  // namespace

const ClipParamRow kClipParams[kClipParamCount] = {
    {"speed", "-4 to 4 (default 1)",
     "how fast the clip's time runs; negative plays it backwards, 0 stands",
     "(value - 64) / 16: 64 stands, 80 is 1, 48 is -1", -4.0, 4.0, nullptr, 0},
    {"mode", "loop, once, pingpong or hold, or 0-3 (default loop)",
     "what follows the out point: start again, go black, turn round, stay",
     "value / 32: 0-31 loop, 32-63 once, 64-95 pingpong, 96-127 hold", 0.0, 3.0, kModeWords, 4},
    {"in", "seconds (default 0)", "where the part that plays begins",
     "value / 127 of the clip's length", 0.0, kLongest, nullptr, 0},
    {"out", "seconds, 0 for the end (default 0)", "where the part that plays ends",
     "value / 127 of the clip's length (0 counts as 1)", 0.0, kLongest, nullptr, 0},
    {"fit", "fit, fill or stretch, or 0-2 (default fit)",
     "whole with black bars, covering the frame with the overhang cut, or stretched to 640 x 480",
     "value / 43: 0-42 fit, 43-85 fill, 86-127 stretch", 0.0, 2.0, kFitWords, 3},
    {"offset", "seconds (default 0)",
     "the clip time it starts at; set while it plays, it cues the clip there",
     "value / 127 of the clip's length", 0.0, kLongest, nullptr, 0},
    {"fps", "1 to 240 (default 25)", "frames a second of a numbered picture sequence",
     "the value (0 counts as 1)", 1.0, 240.0, nullptr, 0},
};

std::string_view clip_slot_name(const ClipSlot& slot) {
    // strnlen stops at the array's end, so a name filling all 32 bytes without a NUL is still read
    // no further than the slot.
    return std::string_view(slot.name, strnlen(slot.name, sizeof slot.name));
}

bool is_clip_name(std::string_view effect_name) {
    // substr clips to a shorter string instead of throwing, so "clip" alone compares unequal.
    return effect_name.substr(0, kClipPrefix.size()) == kClipPrefix;
}

bool is_clip_sequence(std::string_view name) {
    return name.find('%') != std::string_view::npos;
}

const char* clip_name_problem(std::string_view effect_name) {
    if (!is_clip_name(effect_name)) return "a clip's name starts with \"clip.\"";
    const std::string_view name = effect_name.substr(kClipPrefix.size());
    if (name.empty()) return "\"clip.\" needs a file name after it";
    // The whole effect name, prefix included, must leave room for the NUL in the 32-byte slot: 31
    // characters pass and 32 are refused.
    if (effect_name.size() >= size_t(kClipNameBytes)) return "the clip's name is too long";
    // A leading separator would make an absolute path, and climbs_out catches ".." in any part,
    // such as "a/../../x".
    if (name[0] == '/' || name[0] == '\\' || climbs_out(name))
        return "a clip is a file in the show's folder or a pack member";
    if (!good_pattern(name)) return "a picture sequence's name holds one %d or %0Nd (N 1-9)";
    return nullptr;
}

ClipSlot fresh_clip_slot(std::string_view effect_name, int32_t now_ms) {
    ClipSlot slot;
    // Copies at most 31 bytes so the zeroed last byte stays a NUL.
    const size_t n = std::min(effect_name.size(), sizeof slot.name - 1);
    std::memcpy(slot.name, effect_name.data(), n);
    // anchor_us keeps its default 0, so clip_clock reads 0 at now_ms and counts on from there.
    slot.anchor_ms = now_ms;
    slot.went_on_ms = now_ms;
    return slot;
}

const char* read_clip_param(int32_t index, std::string_view text, double& value) {
    if (index < 0 || index >= kClipParamCount)
        return "a clip has parameters 0-6 (quild --clip-params)";
    const ClipParamRow& row = kClipParams[index];
    // Words are matched exactly before any number is tried: "pingpong" gives 2 for mode, and
    // "fill" gives 1 for fit. Rows without words have word_count 0 and skip this loop.
    for (int32_t w = 0; w < row.word_count; ++w) {
        if (text == row.words[w]) {
            value = w;
            return nullptr;
        }
    }
    double number = 0;
    if (!parse_decimal(text, number) || number < row.low || number > row.high) {
        switch (index) {
            case kClipSpeed:
                return "a clip's speed is a number from -4 to 4";
            case kClipMode:
                return "a clip's mode is loop, once, pingpong or hold (or 0-3)";
            case kClipFitParam:
                return "a clip's fit is fit, fill or stretch (or 0-2)";
            case kClipFps:
                return "a picture sequence's fps is a number from 1 to 240";
            default:
                return "a clip's in, out and offset are seconds, 0 or more";
        }
    }
    // Only mode and fit have words, and a number for them must be whole, so "1.5" is refused
    // although it lies within 0-3.
    if (row.words != nullptr && number != std::floor(number))
        return index == kClipMode ? "a clip's mode is loop, once, pingpong or hold (or 0-3)"
                                  : "a clip's fit is fit, fill or stretch (or 0-2)";
    value = number;
    return nullptr;
}

double clip_controller_value(int32_t index, uint8_t midi_value, double length_s) {
    // Values above 127 are taken as 127, so each case below stays within its range.
    const double v = std::min<double>(midi_value, 127);
    switch (index) {
        case kClipSpeed:
            // Example: 96 gives (96 - 64) / 16 = 2, twice the normal speed, and 0 gives -4.
            return std::clamp((v - 64.0) / 16.0, -4.0, 4.0);
        case kClipMode:
            return std::floor(v / 32.0);
        case kClipFitParam:
            // 127 / 43 is about 2.95, so the top value still floors to 2 (stretch).
            return std::floor(v / 43.0);
        case kClipOut:
            // 0 counts as 1, so the lowest out point is 1/127 of the clip and never 0, which would
            // mean the clip's end.
            return length_s * std::max(v, 1.0) / 127.0;
        case kClipFps:
            // The fps row's low bound is 1, so a controller's 0 gives 1 to match.
            return std::max(v, 1.0);
        default:  // in, offset
            return length_s * v / 127.0;
    }
}

}  // namespace quild
