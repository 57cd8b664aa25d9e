#!/usr/bin/env bash
# Fails when a module of the portable core includes a module above it.
# The layers, bottom up; the platform interface sits beside base, and a
# platform backend may include anything of the core.
set -euo pipefail
src=${1:?usage: check_include_layers.sh <src folder>}
layers=(base notes settings panel updates lib)

rank() {
  local i
  for i in "${!layers[@]}"; do [[ ${layers[$i]} == "$1" ]] && { echo "$i"; return; }; done
  echo -1
}

status=0
for module in "${layers[@]}" platform; do
  [[ -d $src/$module ]] || continue
  own=$(rank "$module")
  [[ $module == platform ]] && own=0
  while IFS=: read -r file line text; do
    included=${text#*\"}
    included=${included%%/*}
    [[ $module == platform && $file == */platform/*/* ]] && continue
    target=$(rank "$included")
    if (( target > own )); then
      echo "$file:$line: $module includes $included, a layer above it"
      status=1
    fi
  done < <(grep -rn --include='*.h' --include='*.cpp' '^#include "' "$src/$module")
done
exit $status
