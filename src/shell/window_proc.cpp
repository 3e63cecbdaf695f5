// The window procedure: every message of the show's window, by kind.
//
// Escape ends the show; the close and screen-saver system commands are
// swallowed, so Alt+F4 does nothing; frame-timer messages run and flip a frame.
// Messages without special handling get the default result, 0.
#include "core/engine.h"
#include "shell/shell.h"

namespace quild {

namespace {

constexpr int32_t kDefault = 0;

}  // namespace

int32_t window_proc(Engine& engine, platform::Platform& platform, const platform::Message& msg) {
    using platform::MessageKind;
    switch (msg.kind) {
        case MessageKind::Destroy:
            release_display(platform);
            platform.post_quit(0);
            return 0;
        case MessageKind::Activate:
        case MessageKind::ActivateApp:
            return 0;
        case MessageKind::SetCursor:
            platform.hide_cursor();
            return 1;
        case MessageKind::NcActivate:
            // Keeps the caption drawn active.
            return msg.param == 0 ? 0 : kDefault;
        case MessageKind::KeyDown:
            if ((msg.param & 0xFF) == platform::kKeyEscape) engine.quit_state = kQuitRequested;
            return kDefault;
        case MessageKind::SysCommand:
            if (msg.param == platform::kScScreensave || msg.param == platform::kScClose) return 0;
            return kDefault;
        case MessageKind::Timer:
            if (msg.param == platform::kFrameTimerId) {
                run_frame(engine, platform);
                flip_display(platform);
            }
            return kDefault;
        case MessageKind::Other:
            break;
    }
    return kDefault;
}

}  // namespace quild
