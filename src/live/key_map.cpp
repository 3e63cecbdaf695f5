/*
 * Turns a platform key code and its modifier bits into a LiveAction with a value, and holds the
 * table pairing each mixer action with its key and its overlay label.
 */
#include "live/key_map.h"

#include "platform/platform.h"

namespace quild {

// One row per MixerAction in that enum's order; bind_key searches it by key code and returns the
// stored action.
const MixerKey kMixerKeys[kMixerActionCount] = {
    {MixerAction::SwapEffects, platform::kKeySpace, "Space"},
    {MixerAction::CopyEffectDown, platform::kKeyComma, ","},
    {MixerAction::CopyEffectUp, platform::kKeyPeriod, "."},
    {MixerAction::InitDownEffect, platform::kKeySemicolon, ";"},
    {MixerAction::InitUpEffect, platform::kKeyQuote, "'"},
    {MixerAction::InitDownupEffect, platform::kKeySlash, "/"},
};

namespace {

constexpr int32_t kTransitionKeys = 10;             // F2..F11
constexpr int32_t kDigitEffects = kEffectKeys / 2;  // 1..9, 0

}  // namespace

KeyBinding bind_key(uint32_t code, uint32_t modifiers) {
    using namespace platform;
    // Alt belongs to the window manager (Alt+Tab, Alt+F4).
    if (modifiers & kModAlt) return {};
    if (code >= 'A' && code <= 'Z') return {LiveAction::Letter, int32_t(code)};
    if (code >= '0' && code <= '9') {
        // The digit row in reading order: 1 is the first effect, 0 the tenth.
        const int32_t slot = code == '0' ? 9 : int32_t(code - '1');
        // Shift adds kDigitEffects (10): '3' gives slot 2, Shift+'3' gives slot 12, and '0' gives
        // 9 or 19.
        return {LiveAction::Effect, slot + ((modifiers & kModShift) ? kDigitEffects : 0)};
    }
    if (code == kKeyF1) return {LiveAction::Overlay, 0};
    // Relies on the function-key codes running on from kKeyF1: F1+11 is learn, and F1+1..F1+10 are
    // the ten transitions, F2 giving row 0.
    if (code == kKeyF1 + 11) return {LiveAction::Learn, 0};
    if (code >= kKeyF1 + 1 && code < kKeyF1 + 1 + kTransitionKeys) {
        return {LiveAction::Transition, int32_t(code - kKeyF1 - 1)};
    }
    if (code == kKeyTab) return {LiveAction::CycleTarget, 0};
    if (code == kKeyPageUp) return {LiveAction::Fader, kFaderPageStep};
    if (code == kKeyPageDown) return {LiveAction::Fader, -kFaderPageStep};
    // Keys not matched above are looked up in the mixer table; anything still unmatched binds to
    // None.
    for (const MixerKey& key : kMixerKeys) {
        if (code == key.code) return {LiveAction::Mixer, int32_t(key.action)};
    }
    return {};
}

}  // namespace quild
