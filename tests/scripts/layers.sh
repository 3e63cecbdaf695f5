#!/usr/bin/env bash
# The folders under src/ are layers, and an include may only point to the
# same layer or one below it. This walks every #include "folder/..." in src/
# and names each one that points up, so the folder tree stays the map of the
# program a newcomer reads first.
set -euo pipefail
src="${2:-$(dirname "$0")/../..}/src"

# Each layer with the layers it may include (itself included).
declare -A allowed=(
  [core]="core"
  [platform]="core platform"
  # An output's geometry and drawing: pure, on the floor.
  [output]="core output"
  [resources]="core resources"
  [events]="core resources events"
  [effect_api]="core resources events effect_api"
  [render3d]="core resources render3d"
  # Effects see only their contract and what lies below it.
  [effects]="core resources effect_api render3d effects"
  [mixer]="core resources events effect_api effects render3d mixer"
  [live]="core resources events effect_api mixer platform live"
  [sync]="core events platform sync"
  [media]="core platform media"
  [show]="core resources events effect_api effects render3d mixer live sync media platform output show"
  [shell]="core resources events effect_api effects render3d mixer live sync media platform output show shell"
  [render]="core resources events effect_api effects render3d mixer live sync media platform output show shell render"
  [app]="core resources events effect_api effects render3d mixer live sync media platform output show shell render app"
  # The browser's program: a top layer beside app, without media (the
  # browser decodes the soundtrack and writes no files).
  [web]="core resources events effect_api effects render3d mixer live sync platform show shell web"
)

bad=0
for dir in "$src"/*/; do
  layer=$(basename "$dir")
  if [ -z "${allowed[$layer]+x}" ]; then
    echo "layers: src/$layer is not a known layer (add it to tests/scripts/layers.sh)"
    bad=1
    continue
  fi
  while IFS= read -r line; do
    file=${line%%:*}
    target=$(sed -E 's/.*#include "([a-z0-9_]+)\/.*/\1/' <<<"$line")
    case " ${allowed[$layer]} " in
      *" $target "*) ;;
      *) echo "layers: ${file#"$src"/} includes $target/ (a layer above $layer)"; bad=1 ;;
    esac
  done < <(grep -rHE '^#include "[a-z0-9_]+/' "$dir" || true)
done
if [ "$bad" != 0 ]; then
  echo "layers: includes must point down: core <- output; core <- resources, events <- effect_api <- effects, render3d <- mixer <- live, sync, media <- show <- shell <- render <- app, shell <- web; platform knows only core"
  exit 1
fi
echo "layers: every include points down"
