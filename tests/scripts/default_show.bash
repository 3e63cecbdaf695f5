# Shared by the script tests (sourced, not run as a test); needs `build`,
# fail() and skip() from the script.
# `default_show DIR [--no-audio]` puts the default show (its pack and, unless
# --no-audio, its soundtrack) into DIR. showkit writes the show once per build
# of showkit, into the build folder's script_cache/, and the scripts of that
# build copy it: writing it takes seconds, the soundtrack's mp3 most of them,
# and many times that under the sanitizers.
default_show() {
    local showkit=$build/showkit cache key
    [ -x "$showkit" ] || skip "showkit not built"
    key=$(stat -c '%Y-%s' "$showkit")
    cache=$build/script_cache/show_$key
    mkdir -p "$build/script_cache"
    (
        flock 9
        if [ ! -f "$cache/quild.dat" ]; then
            rm -rf "$build"/script_cache/show_*
            "$showkit" "$cache.part" > "$cache.log" 2>&1 && mv "$cache.part" "$cache"
        fi
    ) 9> "$build/script_cache/show.lock"
    [ -f "$cache/quild.dat" ] || fail "showkit could not write the default show: $(tail -n 1 "$cache.log")"
    mkdir -p "$1"
    cp "$cache/quild.dat" "$1/"
    [ "${2:-}" = --no-audio ] || cp "$cache/brimwhistle.mp3" "$1/"
}
