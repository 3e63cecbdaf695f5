// The window procedure: every message of the show's window, by kind.
//
// Escape ends the show (or cancels MIDI learning under way); the close and screen-saver system
// commands are swallowed, so Alt+F4 does nothing; frame-timer messages run and flip a frame. In a
// live show (--live) the other keys and the mouse go to the live sources, which turn them into
// score events; otherwise they do nothing. After a frame the --record file is brought up to date.
// Messages without special handling get the default result, 0.
#include "live/record_writer.h"
#include "shell/rehearsal.h"
#include "shell/shell.h"
#include "show/engine.h"
#include "show/feature.h"
#include "show/live_sources.h"

namespace quild {

namespace {

constexpr int32_t kDefault = 0;

bool input_message(platform::MessageKind kind) {
    using platform::MessageKind;
    return kind == MessageKind::KeyDown || kind == MessageKind::KeyUp ||
           kind == MessageKind::MouseMove || kind == MessageKind::MouseButtons ||
           kind == MessageKind::MouseWheel;
}

}  // namespace

int32_t window_proc(Engine& engine, platform::Platform& platform, const platform::Message& sent) {
    using platform::MessageKind;
    // Keys and the mouse reach the run's features first (a mapping mode
    // takes them), which may also rewrite them for the show.
    platform::Message msg = sent;
    if (input_message(msg.kind)) {
        for (FeatureRun* feature : engine.features)
            if (feature->message(msg)) return kDefault;
    }
    switch (msg.kind) {
        case MessageKind::Destroy:
            release_display(platform);
            platform.clock().post_quit(0);
            return 0;
        case MessageKind::Activate:
        case MessageKind::ActivateApp:
            return 0;
        case MessageKind::SetCursor:
            platform.input().hide_cursor();
            return 1;
        case MessageKind::NcActivate:
            live_window_message(engine, msg);
            // Keeps the caption drawn active.
            return msg.param == 0 ? 0 : kDefault;
        case MessageKind::KeyDown:
            if ((msg.param & 0xFF) == platform::kKeyEscape) {
                // Escape cancels MIDI learning first; otherwise it ends the show.
                if (!cancel_learning(engine.live.learn)) engine.quit_state = kQuitRequested;
            } else if (engine.rehearsal == nullptr ||
                       !rehearsal_key(engine, *engine.rehearsal, msg)) {
                live_window_message(engine, msg);
            }
            return kDefault;
        case MessageKind::KeyUp:
        case MessageKind::MouseMove:
        case MessageKind::MouseButtons:
        case MessageKind::MouseWheel:
            live_window_message(engine, msg);
            return kDefault;
        case MessageKind::SysCommand:
            if (msg.param == platform::kScScreensave || msg.param == platform::kScClose) return 0;
            return kDefault;
        case MessageKind::Timer:
            if (msg.param == platform::kFrameTimerId) {
                run_frame(engine, platform);
                flip_display(platform);
                if (engine.live.recorder != nullptr && engine.clock.started) {
                    engine.live.recorder->after_frame(engine.sequence, platform.clock().time_ms());
                }
            }
            return kDefault;
        case MessageKind::Other:
            break;
    }
    return kDefault;
}

}  // namespace quild
