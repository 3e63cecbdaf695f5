# Shared by the script tests (sourced, not run as a test). Sets `build` to the
# build folder given as the first argument and `work` to a scratch folder that
# is removed on exit; `fail MESSAGE` ends the test as failed and `skip MESSAGE`
# as skipped; `need_tools T...` skips unless each program T is built, and
# `need_commands C...` unless each command C is installed; `free_udp_port`
# prints a UDP port of 127.0.0.1 that nothing listens on; `default_show DIR`
# copies the default show into DIR (default_show.bash).
set -u
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
skip() { echo "SKIP: $*"; exit 0; }
need_tools() {
    for tool in "$@"; do [ -x "$build/$tool" ] || skip "$tool not built"; done
}
need_commands() {
    for command in "$@"; do command -v "$command" > /dev/null || skip "$command is not installed"; done
}
free_udp_port() {
    python3 -c 'import socket; s=socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}
# shellcheck source=default_show.bash
source "$(dirname "${BASH_SOURCE[0]}")/default_show.bash"
