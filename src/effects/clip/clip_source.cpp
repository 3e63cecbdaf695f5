// "clip.": the row that puts a video clip on a deck
// ("effect,down,clip.loop.mp4"). The deck's block is the clip's slot (its
// name, its parameters and when its time was set: resources/clip/); the
// frames come from the run's clip shelf (effect_api/clip_shelf.h), which
// decodes them. Each render asks the shelf for the frame at the clip time of
// the frame's show time, so what a deck shows depends on the show time and
// the events alone.
//
// A name the shelf cannot open is refused and the deck stays as it was.
// Putting the clip a deck plays again (or init_*_effect) starts it again
// from its offset with every parameter at its default. Controllers 102-108
// set the down deck's clip's parameters 0-6, as the built-in effects read
// those controllers.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "effect_api/clip_shelf.h"
#include "effect_api/draw.h"
#include "effect_api/effect_adapter.h"
#include "resources/clip/clip_slot.h"
#include "resources/clip/clip_time.h"

namespace quild {
namespace {

constexpr int32_t kUsualStepMs = 10;  // the show's frame timer

struct ClipShared {
    ClipShelf* shelf = nullptr;
    // The show time each deck last drew at, to tell how far a frame steps.
    // It only steers decoding ahead, never which frame is shown, so it stays
    // out of snapshots.
    int32_t last_drawn[2] = {-1, -1};
};

std::string_view file_name(const ClipSlot& slot) {
    return clip_slot_name(slot).substr(kClipPrefix.size());
}

const ClipFacts* facts_of(const ClipSlot& slot, ClipShared& shared) {
    if (shared.shelf == nullptr || slot.name[0] == '\0') return nullptr;
    return shared.shelf->open(file_name(slot));
}

double sequence_fps(const ClipSlot& slot) {
    return std::clamp(slot.fps, 1.0, 240.0);
}

// The clip's length as the slot plays it: a picture sequence's depends on its fps.
int64_t play_length(const ClipFacts& facts, const ClipSlot& slot) {
    if (!facts.sequence) return facts.length_us;
    return std::llround(double(facts.frames) * 1e6 / sequence_fps(slot));
}

int64_t frame_length(const ClipFacts& facts, const ClipSlot& slot) {
    return facts.sequence ? std::llround(1e6 / sequence_fps(slot)) : facts.frame_us;
}

// When a call happens in show time: a score entry's own time (so a render at
// 25 fps and a run at 100 fps start a clip at the same moment), else the
// frame's.
int32_t call_time(const FrameContext& frame) {
    return frame.event_time >= 0 ? frame.event_time : frame.show_time;
}

struct ClipSource {
    using State = ClipSlot;
    using Shared = ClipShared;

    static void on_load(Shared& shared, const LoadContext& load) {
        shared.shelf = load.clips;
        if (shared.shelf != nullptr) shared.shelf->load();
    }

    // A fresh block has no name yet (bind gives it one); a clip reset on its
    // deck keeps its name and starts again.
    static void on_reset(State& slot, Shared&, FrameContext& frame) {
        slot = fresh_clip_slot(clip_slot_name(slot), call_time(frame));
    }

    static bool bind(State& slot, Shared& shared, std::string_view name) {
        if (shared.shelf == nullptr || clip_name_problem(name) != nullptr) return false;
        if (shared.shelf->open(name.substr(kClipPrefix.size())) == nullptr) return false;
        std::memset(slot.name, 0, sizeof slot.name);
        std::memcpy(slot.name, name.data(), name.size());
        return true;
    }

    static const char* on_param(State& slot, Shared&, FrameContext& frame, int32_t index,
                                std::string_view text) {
        if (slot.name[0] == '\0') return "no clip there";
        double value = 0;
        if (const char* why = read_clip_param(index, text, value)) return why;
        set_clip_param(slot, index, value, call_time(frame));
        return nullptr;
    }

    static void on_input(State& slot, Shared& shared, FrameContext& frame) {
        const InputRecord& input = *frame.input;
        if (frame.deck != 0 || input.kind != kInputMidi) return;
        if (input.midi_controller < 102 || input.midi_controller > 108) return;
        const ClipFacts* facts = facts_of(slot, shared);
        if (facts == nullptr) return;
        const int32_t index = input.midi_controller - 102;
        const double length_s = double(play_length(*facts, slot)) / 1e6;
        set_clip_param(slot, index, clip_controller_value(index, input.midi_value, length_s),
                       call_time(frame));
    }

    static void on_render(State& slot, Shared& shared, FrameContext& frame) {
        const ClipFacts* facts = facts_of(slot, shared);
        const int64_t length = facts != nullptr ? play_length(*facts, slot) : 0;
        const int64_t c = clip_clock(slot, frame.show_time);
        const ClipPlace place = clip_place(slot, length, c);
        if (facts == nullptr || place.ended) {
            clear_target(frame.target);
            return;
        }
        int32_t& last = shared.last_drawn[frame.deck & 1];
        const int32_t step = last >= 0 && frame.show_time > last
                                 ? std::min(frame.show_time - last, 1000)
                                 : kUsualStepMs;
        last = frame.show_time;
        int64_t ahead[kClipAhead];
        ClipDraw draw;
        draw.deck = frame.deck;
        draw.name = file_name(slot);
        draw.at_us = place.at_us;
        draw.ahead = ahead;
        draw.ahead_count = clip_ahead(slot, length, frame_length(*facts, slot), c, step, ahead);
        draw.fps = sequence_fps(slot);
        draw.fit = ClipFit(std::min<uint8_t>(slot.fit, uint8_t(ClipFit::Stretch)));
        draw.show_time = frame.show_time;
        draw.deadline_us = frame.deadline_us;
        shared.shelf->draw(draw, frame.target);
    }
};

}  // namespace

extern constinit const EffectEntry effect_clip = effect_entry<ClipSource>();

}  // namespace quild
