# Shared by the Link test and benchmark (sourced): `private_network SCRIPT
# ARG...` runs SCRIPT again inside a network namespace of its own, where only
# the programs it starts meet on loopback, and exits with its status; inside,
# it brings loopback up and returns. Calls `skip MESSAGE` (the caller's) where
# a private network cannot be had.
private_network() {
    if [ "${QUILD_PRIVATE_NETWORK:-}" != 1 ]; then
        command -v unshare > /dev/null || skip "unshare is not installed"
        # As root a network namespace will do; otherwise one in a user
        # namespace of its own, where this user is root.
        local flags
        for flags in -n -rn ""; do
            [ -n "$flags" ] && unshare "$flags" true 2> /dev/null && break
        done
        [ -n "$flags" ] || skip "unshare -n is not allowed here (no private network)"
        QUILD_PRIVATE_NETWORK=1 unshare "$flags" bash "$@"
        exit $?
    fi
    # A new namespace's loopback is down: bring it up, with ip or without it.
    if command -v ip > /dev/null; then
        ip link set lo up && return
    fi
    python3 - << 'PY'
import fcntl, socket, struct
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
flags = struct.unpack("16sH", fcntl.ioctl(s, 0x8913, struct.pack("16sH14x", b"lo", 0))[:18])[1]
fcntl.ioctl(s, 0x8914, struct.pack("16sH14x", b"lo", flags | 1))
PY
}

# CLOCK_MONOTONIC in microseconds, as the sync logs write it.
mono_us() { python3 -c 'import time; print(time.monotonic_ns() // 1000)'; }

# `run_quild NAME OPTION...` starts $build/quild on the real clock, headless,
# in the background, on the show in $work/show; its sync log goes to
# $work/NAME.log and its output to $work/NAME.out.
run_quild() {
    local name=$1
    shift
    "$build/quild" --headless --realtime --no-seek-cache --data "$work/show" \
        --soundtrack "$work/none.mp3" --sync-log "$work/$name.log" "$@" > "$work/$name.out" 2>&1 &
}
