/*
 * Runs frei0r plugins at the frame's size and tests whether they repeat themselves. make opens the
 * plugin and constructs a handle, apply sends only changed slot parameters to it, and run converts
 * pixel order around the plugin's update call for RGBA8888 plugins, using three buffers made in
 * make. check_frei0r_repeatable compares fresh and used instances on synthetic frames.
 * frei0r_replays_exactly caches that answer in the plugin, and check_frei0r_repeatable_apart runs
 * the same check in a forked child under a timeout.
 */
#include "resources/frei0r/frei0r_instance.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "core/frame.h"

namespace quild {
namespace {

// Bool and double both travel as one double, colours are narrowed to three floats and positions
// keep two doubles; any other type is left alone.
void set_param(Frei0rPlugin& plugin, void* handle, int32_t index, const double v[3]) {
    switch (plugin.params[size_t(index)].type) {
        case kFrei0rBool:
        case kFrei0rDouble: {
            double value = v[0];
            plugin.api.set_param_value(handle, &value, index);
            break;
        }
        case kFrei0rColour: {
            Frei0rColour colour{float(v[0]), float(v[1]), float(v[2])};
            plugin.api.set_param_value(handle, &colour, index);
            break;
        }
        case kFrei0rPosition: {
            Frei0rPosition position{v[0], v[1]};
            plugin.api.set_param_value(handle, &position, index);
            break;
        }
        default:
            break;
    }
}

// Compares bit patterns rather than values, so 0.0 and -0.0 count as different and the parameter
// is sent again.
bool same_values(const double a[3], const double b[3]) {
    return std::memcmp(a, b, 3 * sizeof(double)) == 0;
}

// A picture with detail in every channel, moving with `step`.
void test_picture(std::vector<uint32_t>& picture, uint32_t step) {
    // Each channel varies differently with column x and row y: at i = 641 (x 1, y 1) with step 1,
    // red is 3 + 17 = 20, green 5 + 1 = 6 and blue 1 ^ 1 ^ 1 = 1, giving 0x00140601.
    for (size_t i = 0; i < picture.size(); ++i) {
        const uint32_t x = uint32_t(i % kFrameWidth), y = uint32_t(i / kFrameWidth);
        picture[i] = ((x * 3 + step * 17) & 0xFF) << 16 | ((y * 5 + x) & 0xFF) << 8 |
                     ((x ^ y ^ step) & 0xFF);
    }
}

}  // namespace

void swap_red_blue(const uint32_t* in, uint32_t* out, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        // Green and the top byte stay, and bytes 0 and 2 trade places, so 0x00112233 becomes
        // 0x00332211; reading p first lets in and out be the same array.
        const uint32_t p = in[i];
        out[i] = (p & 0xFF00FF00u) | ((p >> 16) & 0xFFu) | ((p & 0xFFu) << 16);
    }
}

bool Frei0rInstance::make(Frei0rPlugin& plugin) {
    // Any earlier handle is destroyed first, so a failure leaves the instance empty.
    clear();
    if (!open_frei0r(plugin)) return false;
    handle_ = plugin.api.construct(kFrameWidth, kFrameHeight);
    if (handle_ == nullptr) return false;
    plugin_ = &plugin;
    // A fresh handle holds the plugin's defaults, so forgetting what was applied makes the next
    // apply send every set parameter.
    applied_ = PluginSlot{};
    // Only RGBA8888 plugins get swap buffers; for the others they stay empty and run never touches
    // them.
    if (plugin.colour_model == kFrei0rRgba8888)
        for (auto& buffer : swapped_) buffer.assign(kFramePixels, 0);
    return true;
}

void Frei0rInstance::clear() {
    if (handle_ != nullptr) plugin_->api.destruct(handle_);
    handle_ = nullptr;
    plugin_ = nullptr;
    for (auto& buffer : swapped_) buffer = std::vector<uint32_t>();
}

void Frei0rInstance::apply(const PluginSlot& slot) {
    if (handle_ == nullptr) return;
    // Only the first 32 parameters fit the slot's set mask; a plugin with fewer stops at its own
    // count.
    const int32_t count = std::min<int32_t>(int32_t(plugin_->params.size()), kSlotParams);
    for (int32_t i = 0; i < count; ++i) {
        const uint64_t bit = uint64_t(1) << i;
        if ((slot.set & bit) == 0) continue;
        // A value already sent and unchanged is skipped; parameters the slot never set keep the
        // plugin's defaults.
        if ((applied_.set & bit) != 0 && same_values(applied_.values[i], slot.values[i])) continue;
        set_param(*plugin_, handle_, i, slot.values[i]);
        std::memcpy(applied_.values[i], slot.values[i], sizeof applied_.values[i]);
        applied_.set |= bit;
    }
}

void Frei0rInstance::run(double seconds, const uint32_t* in1, const uint32_t* in2, uint32_t* out) {
    if (handle_ == nullptr) return;
    const Frei0rEntryPoints& api = plugin_->api;
    const bool swap = plugin_->colour_model == kFrei0rRgba8888;
    if (swap) {
        if (in1 != nullptr) {
            swap_red_blue(in1, swapped_[0].data(), kFramePixels);
            in1 = swapped_[0].data();
        }
        if (in2 != nullptr) {
            swap_red_blue(in2, swapped_[1].data(), kFramePixels);
            in2 = swapped_[1].data();
        }
    }
    uint32_t* target = swap ? swapped_[2].data() : out;
    // Two-input mixers get both inputs through update2. Other kinds use update when the plugin has
    // it and otherwise update2 with the first input only, which is null for sources.
    if (plugin_->kind == kFrei0rMixer2)
        api.update2(handle_, seconds, in1, in2, nullptr, target);
    else if (api.update != nullptr)
        api.update(handle_, seconds, in1, target);
    else
        api.update2(handle_, seconds, in1, nullptr, nullptr, target);
    if (swap) swap_red_blue(target, out, kFramePixels);
}

bool bind_frei0r(Frei0rInstance& instance, const Frei0rCatalog& catalog, std::string_view name,
                 int32_t kind) {
    // If the instance already holds this plugin, it is kept along with the parameters it was
    // given.
    if (instance.plugin() != nullptr && instance.plugin()->name == name) return true;
    instance.clear();
    Frei0rPlugin* plugin = find_frei0r(catalog, name);
    if (plugin == nullptr || !open_frei0r(*plugin) || plugin->kind != kind) return false;
    return instance.make(*plugin);
}

void read_frei0r_defaults(Frei0rPlugin& plugin) {
    // This calls plugin.api directly, so the plugin must already be open; the throwaway instance
    // is destroyed at the end.
    void* handle = plugin.api.construct(kFrameWidth, kFrameHeight);
    if (handle == nullptr) return;
    for (size_t i = 0; i < plugin.params.size(); ++i) {
        Frei0rParamDesc& param = plugin.params[i];
        switch (param.type) {
            case kFrei0rBool:
            case kFrei0rDouble: {
                double value = 0;
                plugin.api.get_param_value(handle, &value, int(i));
                param.defaults[0] = value;
                break;
            }
            case kFrei0rColour: {
                Frei0rColour colour{};
                plugin.api.get_param_value(handle, &colour, int(i));
                param.defaults[0] = colour.r;
                param.defaults[1] = colour.g;
                param.defaults[2] = colour.b;
                break;
            }
            case kFrei0rPosition: {
                Frei0rPosition position{};
                plugin.api.get_param_value(handle, &position, int(i));
                param.defaults[0] = position.x;
                param.defaults[1] = position.y;
                break;
            }
            default:
                break;
        }
    }
    plugin.api.destruct(handle);
}

Frei0rRepeat check_frei0r_repeatable(Frei0rPlugin& plugin) {
    if (!open_frei0r(plugin)) return Frei0rRepeat::Unusable;
    std::vector<uint32_t> first(kFramePixels), second(kFramePixels);
    std::vector<uint32_t> a(kFramePixels), b(kFramePixels), c(kFramePixels);
    test_picture(first, 1);
    test_picture(second, 2);
    const bool source = plugin.kind == kFrei0rSource;
    // Sources get no input and only two-input mixers get a second one; no parameters are applied,
    // so the plugin's defaults are what gets tested.
    const uint32_t* in1 = source ? nullptr : first.data();
    const uint32_t* in2 = plugin.kind == kFrei0rMixer2 ? second.data() : nullptr;
    // Two fresh instances on the same frame and time.
    Frei0rInstance one, two;
    if (!one.make(plugin) || !two.make(plugin)) return Frei0rRepeat::Unusable;
    one.run(1.0, in1, in2, a.data());
    two.run(1.0, in1, in2, b.data());
    // If two fresh instances give different output for the same time and input, the plugin draws
    // its own random numbers.
    if (a != b) return Frei0rRepeat::Random;
    // The second after other frames: frame 2 at 1.04 s after frames at 0.96
    // and 1.0, against a fresh instance's frame 2 at 1.04 s.
    const uint32_t* other1 = source ? nullptr : second.data();
    const uint32_t* other2 = plugin.kind == kFrei0rMixer2 ? first.data() : nullptr;
    one.run(0.96, other1, other2, c.data());
    one.run(1.04, in1, in2, a.data());
    Frei0rInstance three;
    if (!three.make(plugin)) return Frei0rRepeat::Unusable;
    three.run(1.04, in1, in2, b.data());
    return a == b ? Frei0rRepeat::Repeatable : Frei0rRepeat::KeepsHistory;
}

}  // namespace quild

namespace quild {

bool frei0r_replays_exactly(Frei0rPlugin& plugin) {
    if (plugin.exact < 0)
        plugin.exact = check_frei0r_repeatable(plugin) == Frei0rRepeat::Repeatable ? 1 : 0;
    return plugin.exact == 1;
}

Frei0rRepeat check_frei0r_repeatable_apart(Frei0rPlugin& plugin, double seconds) {
    if (!open_frei0r(plugin)) return Frei0rRepeat::Unusable;
    int fds[2];
    // Without a pipe, or below without a child, the check runs in this process with no timeout.
    if (pipe(fds) != 0) return check_frei0r_repeatable(plugin);
    // Flushing every stream before fork keeps buffered output from being written by both
    // processes.
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) {
        close(fds[0]);
        close(fds[1]);
        return check_frei0r_repeatable(plugin);
    }
    if (child == 0) {
        close(fds[0]);
        const uint8_t result = uint8_t(check_frei0r_repeatable(plugin));
        const ssize_t written = write(fds[1], &result, 1);
        _exit(written == 1 ? 0 : 1);
    }
    close(fds[1]);
    pollfd wait_for{fds[0], POLLIN, 0};
    uint8_t result = uint8_t(Frei0rRepeat::TooSlow);
    // A timeout or a poll error leaves TooSlow. A child that exits without writing still makes the
    // pipe ready, and read then returns 0, giving Unusable; a byte beyond TooSlow also gives
    // Unusable.
    if (poll(&wait_for, 1, int(seconds * 1000)) == 1) {
        uint8_t byte = 0;
        if (read(fds[0], &byte, 1) == 1 && byte <= uint8_t(Frei0rRepeat::TooSlow))
            result = byte;
        else
            result = uint8_t(Frei0rRepeat::Unusable);  // the child died on the test frames
    }
    close(fds[0]);
    // The child is killed whatever happened, and waitpid reaps it so that no zombie remains.
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    return Frei0rRepeat(result);
}

}  // namespace quild
