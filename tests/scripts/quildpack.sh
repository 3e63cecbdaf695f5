#!/usr/bin/env bash
# quildpack round trip: create, list, verify, extract; unsafe and damaged packs.
set -u
build=$1
tool="$build/quildpack"
[ -x "$tool" ] || { echo "missing $tool"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

mkdir -p "$work/in/quild/tv" "$work/in/quild/Wild"
printf 'EOF\n' > "$work/in/quild/run.txt"
printf '0123456789' > "$work/in/quild/tv/a.jpg"
# Fixed bytes, not random ones: the truncated pack below ends inside this
# member, and its last byte is read as the member count (one value in 256 of
# random data would make it a valid pack of no members).
perl -e 'print map { chr(($_ * 7) % 251) } 0 .. 69999' > "$work/in/quild/Wild/wild.3d"
printf '' > "$work/in/coltab.dat"

"$tool" create "$work/q.dat" "$work/in" > /dev/null || fail "create"
expected=$(printf 'COLTAB.DAT\t0\t0\nQUILD\\WILD\\WILD.3D\t0\t70000\nQUILD\\RUN.TXT\t70000\t4\nQUILD\\TV\\A.JPG\t70004\t10')  # sorted bytewise: W < r
[ "$("$tool" list "$work/q.dat")" = "$expected" ] || fail "list: $("$tool" list "$work/q.dat")"
"$tool" verify "$work/q.dat" > /dev/null || fail "verify of a good pack"

"$tool" extract "$work/q.dat" "$work/out" || fail "extract"
cmp "$work/in/quild/Wild/wild.3d" "$work/out/QUILD/WILD/WILD.3D" || fail "extracted bytes differ"
cmp "$work/in/quild/tv/a.jpg" "$work/out/QUILD/TV/A.JPG" || fail "extracted bytes differ"

# Two files that differ only in case would share one member name.
mkdir -p "$work/clash" && touch "$work/clash/a" "$work/clash/A"
"$tool" create "$work/c.dat" "$work/clash" 2> /dev/null && fail "create accepted a name clash"

# Hand-made packs: masked names and sizes, as the reader expects them.
make_pack() {  # OUT NAME:SIZE... (member bytes are zeros)
    local out=$1; shift
    perl -e '
        my ($out, @m) = @ARGV; my ($data, $dir) = ("", "");
        for (@m) { my ($n, $s) = split /:/; $data .= "\0" x $s;
            $dir .= (pack("a256", $n) ^ ("\xA6" x 256)) . pack("V", $s ^ 0x29614E4B); }
        open my $f, ">:raw", $out or die; print $f $data, $dir, chr(@m ^ 0xA6);' "$out" "$@"
}
for bad in '..\EVIL' '\ABS' 'A\..\..\B' 'A\\B'; do
    make_pack "$work/bad.dat" "OK:3" "$bad:1"
    rm -rf "$work/x"
    "$tool" extract "$work/bad.dat" "$work/x" 2> /dev/null && fail "extracted unsafe name $bad"
    [ -e "$work/x/OK" ] && fail "wrote files before refusing $bad"
done
[ -e "$work/EVIL" ] && fail "escaped the target directory"

make_pack "$work/dup.dat" "A:1" "B:2" "A:3"
"$tool" verify "$work/dup.dat" | grep -q 'duplicate of entry 0' || fail "duplicate not reported"
make_pack "$work/lower.dat" "lower:1"
"$tool" verify "$work/lower.dat" > /dev/null && fail "lower-case name not reported"
head -c 300 "$work/q.dat" > "$work/cut.dat"
"$tool" verify "$work/cut.dat" > /dev/null && fail "truncated pack passed verify"
"$tool" list "$work/cut.dat" 2> /dev/null && fail "truncated pack listed"
"$tool" verify "$work/none.dat" > /dev/null && fail "missing pack passed verify"

for args in "" "create" "list" "list a b" "bogus x" "extract p"; do
    # shellcheck disable=SC2086
    "$tool" $args 2> /dev/null
    [ $? -eq 2 ] || fail "usage status for '$args'"
done
echo "quildpack ok"
