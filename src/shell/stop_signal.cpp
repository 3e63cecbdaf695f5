#include "shell/stop_signal.h"

#include <signal.h>

namespace quild {
namespace {

volatile sig_atomic_t received = 0;

void on_signal(int number) {
    received = number;
}

}  // namespace

void install_stop_signals() {
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // A file grown past the file-size limit fails its write (EFBIG) and is
    // reported like a full disk, instead of ending the process.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGXFSZ, &ignore, nullptr);
}

int stop_signal() {
    return received;
}

}  // namespace quild
