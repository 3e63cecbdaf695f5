#!/usr/bin/env bash
# The two-minute soak: the default show looped headless with cycles cut at
# 20 s of show, memory sampled every 10 s, every cycle's frames compared with
# the first's. Runs on the release build only (sanitizers slow it past use).
set -euo pipefail
build=$1
case "$build" in
  */asan) echo "soak: skipped in the sanitizer build"; exit 0 ;;
esac
QUILD_BUILD=$build SOAK_SAMPLE_SECONDS=10 SOAK_END=20 bash "$2/scripts/soak" 0.0334
