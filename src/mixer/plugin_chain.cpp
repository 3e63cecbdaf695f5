/*
 * Runs frei0r plugins around the decks: a filter chain for each deck, a plugin as the transition,
 * and the parameters of their slots. load_plugin_entries makes one loaded instance for each filter
 * position and one for the mixer. The chosen names and values live apart, in mixer.plugin_choices,
 * and each call hands a slot to an instance as its block. deck_drawing_frame and apply_filters
 * choose frames by the chain's parity so that its last filter writes the target.
 * run_plugin_transition draws both decks into the deck buffers, runs the mixer plugin on them and
 * blends its output over the down deck by the fader.
 */
#include "mixer/plugin_chain.h"

#include <algorithm>
#include <cstring>

#include "core/frame.h"
#include "effects/effects.h"
#include "mixer/mixer.h"
#include "mixer/transitions.h"
#include "resources/frei0r/frei0r_catalog.h"
#include "resources/frei0r/frei0r_instance.h"

namespace quild {
namespace {

bool valid_deck(int32_t deck) {
    return deck == 0 || deck == 1;
}

// The frame is sized on first use and then kept. It serves both as the transition's mixed output
// and as the spare frame of a filter chain whose deck drew into the target.
std::vector<uint32_t>& work_frame(MixerContext& mixer) {
    std::vector<uint32_t>& frame = mixer.plugin_runtime.frame;
    if (frame.size() < kFramePixels) frame.assign(kFramePixels, 0);
    return frame;
}

// out = down + (mixed - down) * f / 255 per channel, rounded; the fourth byte
// is the down pixel's.
void blend_over(uint32_t* out, const uint32_t* down, const uint32_t* mixed, uint32_t f) {
    // The two weights sum to 255, so f 255 gives the mixed pixel and f 0 the down pixel; with f
    // 128, m 255 and d 0 a channel is (32640 + 127) / 255 = 128.
    const uint32_t g = 255 - f;
    for (size_t i = 0; i < kFramePixels; ++i) {
        const uint32_t d = down[i], m = mixed[i];
        uint32_t p = d & 0xFF000000u;
        for (uint32_t shift = 0; shift < 24; shift += 8) {
            const uint32_t c = (((m >> shift) & 0xFF) * f + ((d >> shift) & 0xFF) * g + 127) / 255;
            p |= c << shift;
        }
        out[i] = p;
    }
}

// Message 4 of a filter or mixer entry on `slot`, drawing `out` from `in`.
void render_plugin(MixerContext& mixer, const MixerFrames& frames, const EffectInstance& plugin,
                   int32_t deck, PluginSlot& slot, const uint32_t* const in[2], uint32_t* out) {
    // The slot is passed as the block, so the plugin reads its name and parameter values from the
    // slot, not from a deck's saved state.
    FrameContext frame = frame_context(mixer, frames, deck, &slot);
    frame.target = out;
    frame.sources[0] = in[0];
    frame.sources[1] = in[1];
    plugin.entry()->call(kMsgRender, plugin.data(), frame);
}

// A fresh per-show data object of `entry`, loaded.
EffectInstance loaded(const EffectEntry& entry, const LoadContext& load) {
    EffectInstance instance(entry);
    entry.load(instance.data(), load);
    return instance;
}

}  // namespace

void load_plugin_entries(MixerContext& mixer, const LoadContext& load) {
    PluginRuntime& runtime = mixer.plugin_runtime;
    // This replaces the instance at every filter position; the names and values chosen in
    // plugin_choices are left as they are.
    for (EffectInstance& filter : runtime.filters) filter = loaded(frei0r_filter_entry(), load);
    runtime.fader = loaded(frei0r_mixer_entry(), load);
}

std::string add_filter(MixerContext& mixer, int32_t deck, std::string_view name) {
    if (!valid_deck(deck)) return "no such deck";
    Frei0rPlugin* plugin = mixer.plugins != nullptr ? find_frei0r(*mixer.plugins, name) : nullptr;
    if (plugin == nullptr) return std::string(name) + " is not installed";
    // The plugin is opened before its kind is checked; a failed open returns the plugin's own
    // error text.
    if (!open_frei0r(*plugin)) return plugin->error;
    if (plugin->kind != kFrei0rFilter)
        return plugin->name + " is a " + frei0r_kind_name(plugin->kind) + ", not a filter";
    FilterChain& chain = mixer.plugin_choices.chains[deck];
    // A full chain is refused rather than having a slot overwritten, and the message names the
    // command that empties the chain.
    if (chain.count >= kMaxFilters)
        return "the " + std::string(deck == 0 ? "down" : "up") + " deck already has " +
               std::to_string(kMaxFilters) + " filters; \"filter," + (deck == 0 ? "down" : "up") +
               ",none\" clears them";
    set_slot_name(chain.filters[chain.count], name);
    ++chain.count;
    return {};
}

void clear_filters(MixerContext& mixer, int32_t deck) {
    if (!valid_deck(deck)) return;
    mixer.plugin_choices.chains[deck] = FilterChain{};
}

int32_t filter_count(const MixerContext& mixer, int32_t deck) {
    // Without a plugin catalog the chains count as empty, so nothing is filtered. The clamp keeps
    // a stored count that is out of range from reaching past the chain.
    if (!valid_deck(deck) || mixer.plugins == nullptr) return 0;
    return std::clamp(mixer.plugin_choices.chains[deck].count, 0, kMaxFilters);
}

uint32_t* deck_drawing_frame(MixerContext& mixer, int32_t deck, uint32_t* target) {
    // With 3 filters the deck draws into its own frame, and the filters write the target, then the
    // frame, then the target. With 2 the deck draws into the target, and the filters write the
    // frame, then the target. Either way the last write lands on the target.
    if (filter_count(mixer, deck) % 2 == 0) return target;
    std::vector<uint32_t>& frame = mixer.plugin_runtime.deck_frames[deck];
    if (frame.size() < kSpareFramePixels) frame.assign(kSpareFramePixels, 0);
    return frame.data();
}

void apply_filters(MixerContext& mixer, const MixerFrames& frames, int32_t deck, uint32_t* drawn) {
    const int32_t count = filter_count(mixer, deck);
    if (count == 0) return;
    FilterChain& chain = mixer.plugin_choices.chains[deck];
    uint32_t* target = frames.target;
    // For an even count deck_drawing_frame returns the target passed in, here nullptr, so that
    // case falls through to the work frame. A deck that drew elsewhere uses its own frame as the
    // spare.
    uint32_t* spare = drawn != target ? drawn : deck_drawing_frame(mixer, deck, nullptr);
    if (spare == nullptr) {  // an even chain drew into the target: its spare is the mixer's frame
        spare = work_frame(mixer).data();
    }
    // Each filter draws into the frame its input is not; a filter that
    // cannot run passes its input through.
    uint32_t* in = drawn;
    for (int32_t n = 0; n < count; ++n) {
        const EffectInstance& filter = mixer.plugin_runtime.filters[n];
        // Skipping a position breaks the alternation between frames, which is why the chain can
        // end off the target.
        if (filter.data() == nullptr) continue;
        uint32_t* out = in == target ? spare : target;
        const uint32_t* const sources[2] = {in, nullptr};
        render_plugin(mixer, frames, filter, deck, chain.filters[n], sources, out);
        in = out;
    }
    // A chain with a filter left out ends off the target.
    if (in != target) std::memcpy(target, in, kFramePixels * sizeof(uint32_t));
}

bool is_plugin_transition(std::string_view name) {
    // substr clips to the name's length, so a name shorter than the prefix simply compares
    // unequal.
    return name.substr(0, kFrei0rPrefix.size()) == kFrei0rPrefix;
}

void run_plugin_transition(MixerContext& mixer, const MixerFrames& frames, std::string_view name) {
    const int32_t f = transition_fader(mixer);
    PluginSlot& slot = mixer.plugin_choices.fader;
    // The mixer's slot follows the transition's name; its parameters are kept
    // while the name stays.
    if (slot_name(slot) != name) set_slot_name(slot, name);
    // The decks are drawn for the mixer only when its plugin can be drawn.
    const EffectInstance& plugin = mixer.plugin_runtime.fader;
    // At f 0 only the down deck would show, so it takes the same path as a missing catalog, an
    // unloaded instance or a failed bind: deck 0 is drawn straight into the target.
    if (f == 0 || mixer.plugins == nullptr || plugin.data() == nullptr ||
        !plugin.entry()->bind(plugin.data(), &slot, name.data(), name.size())) {
        render_deck(mixer, frames, 0);
        return;
    }
    // Each deck is drawn into its own buffer; the real target is written only by the blend.
    MixerFrames into = frames;
    into.target = mixer.deck_buffers[0].data();
    render_deck(mixer, into, 0);
    into.target = mixer.deck_buffers[1].data();
    render_deck(mixer, into, 1);
    uint32_t* mixed = work_frame(mixer).data();
    const uint32_t* const decks[2] = {mixer.deck_buffers[0].data(), mixer.deck_buffers[1].data()};
    // The mixer plugin runs as deck 0, with the down and up buffers as its two sources.
    render_plugin(mixer, frames, plugin, 0, slot, decks, mixed);
    blend_over(frames.target, mixer.deck_buffers[0].data(), mixed, uint32_t(f));
}

bool plugins_keep_history(MixerContext& mixer) {
    if (mixer.plugins == nullptr || mixer.plugins->plugins.empty()) return false;
    // A name counts only when it is installed, opens, and does not replay exactly; an unknown name
    // or one that fails to open counts as exact.
    auto inexact = [&](std::string_view name) {
        Frei0rPlugin* plugin = find_frei0r(*mixer.plugins, name);
        return plugin != nullptr && open_frei0r(*plugin) && !frei0r_replays_exactly(*plugin);
    };
    for (int32_t deck = 0; deck < 2; ++deck) {
        const Deck& d = mixer.decks[size_t(deck)];
        // A deck's source counts only when its row is named as the frei0r source and its saved
        // block is exactly one PluginSlot, the same test plugin_target makes before it
        // reinterprets those bytes.
        if (d.effect >= 0 && size_t(d.effect) < mixer.effects.size() &&
            mixer.effects[size_t(d.effect)].name == kFrei0rPrefix &&
            d.saved.size() == sizeof(PluginSlot) &&
            inexact(slot_name(*reinterpret_cast<const PluginSlot*>(d.saved.data()))))
            return true;
        const FilterChain& chain = mixer.plugin_choices.chains[deck];
        for (int32_t n = 0; n < std::clamp(chain.count, 0, kMaxFilters); ++n)
            if (inexact(slot_name(chain.filters[n]))) return true;
    }
    const char* name = mixer.state.transition_name;
    const std::string_view transition(name, strnlen(name, sizeof mixer.state.transition_name));
    return is_plugin_transition(transition) && inexact(transition);
}

PluginSlot* plugin_target(MixerContext& mixer, std::string_view target) {
    PluginTarget where;
    if (!parse_plugin_target(target, where)) return nullptr;
    // A negative deck selects the mixer's slot.
    if (where.deck < 0) return &mixer.plugin_choices.fader;
    if (where.filter == 0) {
        Deck& d = mixer.decks[size_t(where.deck)];
        if (d.effect < 0 || size_t(d.effect) >= mixer.effects.size()) return nullptr;
        if (mixer.effects[size_t(d.effect)].name != kFrei0rPrefix) return nullptr;
        if (d.saved.size() != sizeof(PluginSlot)) return nullptr;
        return reinterpret_cast<PluginSlot*>(d.saved.data());
    }
    FilterChain& chain = mixer.plugin_choices.chains[where.deck];
    // Filter numbers start at 1, so filter 2 of a chain holding one filter gives nullptr.
    return where.filter <= chain.count ? &chain.filters[where.filter - 1] : nullptr;
}

std::string set_plugin_param(const Frei0rCatalog* catalog, PluginSlot& slot, int32_t index,
                             std::string_view value) {
    Frei0rPlugin* plugin = catalog != nullptr ? find_frei0r(*catalog, slot_name(slot)) : nullptr;
    if (plugin == nullptr || !open_frei0r(*plugin)) return "no plugin there";
    // A problem with the index or the value is returned before anything is written, so a refused
    // value leaves the slot as it was.
    std::string problem = frei0r_param_problem(*plugin, index, value);
    if (!problem.empty()) return problem;
    parse_param_value(plugin->params[size_t(index)].type, value, slot.values[index]);
    // The index is recorded in the slot's 64-bit mask of parameters that have been set.
    slot.set |= uint64_t(1) << index;
    return {};
}

}  // namespace quild
