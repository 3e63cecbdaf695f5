// One running instance of a frei0r plugin at the frame's size, fed and read
// in quild's pixel order (a 32-bit 0x00RRGGBB word, bytes B, G, R, A in
// memory: the plugins' BGRA8888 order). An RGBA8888 plugin gets its inputs
// with red and blue swapped and its output swapped back, through buffers
// made with the instance, so that a frame allocates nothing.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "resources/frei0r/frei0r_catalog.h"
#include "resources/frei0r/plugin_slot.h"

namespace quild {

class Frei0rInstance {
  public:
    Frei0rInstance() = default;
    ~Frei0rInstance() { clear(); }
    Frei0rInstance(const Frei0rInstance&) = delete;
    Frei0rInstance& operator=(const Frei0rInstance&) = delete;

    // An instance of `plugin` (open and usable) at 640 x 480; false when the
    // plugin does not make one.
    bool make(Frei0rPlugin& plugin);
    void clear();
    Frei0rPlugin* plugin() const { return plugin_; }

    // Sets the parameters the slot marks as set, each only when its value
    // differs from what this instance was last given.
    void apply(const PluginSlot& slot);
    // One frame at `seconds` of show time: sources read no input, filters
    // `in1`, mixers `in1` and `in2`. `out` must not be an input.
    void run(double seconds, const uint32_t* in1, const uint32_t* in2, uint32_t* out);

  private:
    Frei0rPlugin* plugin_ = nullptr;
    void* handle_ = nullptr;
    PluginSlot applied_;
    std::vector<uint32_t> swapped_[3];  // RGBA plugins: two inputs and the output
};

// Holds `instance` on the plugin called `name` of `kind`, making it anew when
// it holds another; false (and empty) when there is no such usable plugin.
bool bind_frei0r(Frei0rInstance& instance, const Frei0rCatalog& catalog, std::string_view name,
                 int32_t kind);

// Fills each parameter's defaults from a fresh instance.
void read_frei0r_defaults(Frei0rPlugin& plugin);

// Whether the plugin gives the same output for the same input and time:
// twice from fresh instances, and after other frames (a plugin that keeps
// history of earlier frames fails the second).
enum class Frei0rRepeat : uint8_t { Repeatable, KeepsHistory, Random, Unusable, TooSlow };
Frei0rRepeat check_frei0r_repeatable(Frei0rPlugin& plugin);
// True when the plugin passes that check; found once per plugin and kept.
bool frei0r_replays_exactly(Frei0rPlugin& plugin);

// The same check in a child process that is stopped after `seconds`
// (TooSlow), so that a plugin that hangs or crashes on the test frames
// cannot take the caller with it.
Frei0rRepeat check_frei0r_repeatable_apart(Frei0rPlugin& plugin, double seconds);

// Red and blue of n pixels exchanged.
void swap_red_blue(const uint32_t* in, uint32_t* out, size_t n);

}  // namespace quild
