// SIGINT and SIGTERM end a run the way Escape does: the frame in hand is
// finished, the main loop ends, and what the run writes at its end (a
// recording, a render) is written or cleaned up by its usual path.
#pragma once

namespace quild {

// Installs the handlers (once per process), and ignores SIGXFSZ.
void install_stop_signals();
// The signal that asked the run to stop, or 0.
int stop_signal();

}  // namespace quild
