#!/usr/bin/env bash
# Rebuilds the perk window's icons (content/Textures/PerkIcons/*.png) and the
# energy's icon (content/Textures/AbilityIcons/Energy.png) from
# tools/perk_icons/perk_icons.cpp, compiled here with the system compiler
# against stb's encoder (libstb-dev) into a temporary folder. The output is
# deterministic, so running this twice leaves git with nothing to commit.
# The order of `perk_icons --list` is the order of perkIconList in
# content/PrefabList/IconList.json.
#
#   tools/make-perk-icons.sh        writes every icon into content/Textures/PerkIcons
#   tools/make-perk-icons.sh DIR    writes them into DIR instead
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="${1:-$root/content/Textures/PerkIcons}"
mkdir -p "$out"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

"${CXX:-c++}" -std=c++20 -O2 -Wall -Wextra -I/usr/include/stb -o "$work/perk_icons" \
  "$root/tools/perk_icons/perk_icons.cpp" -lstb
"$work/perk_icons" "$out"
# The energy's icon comes from the same painter; only the default run writes it.
if [[ $# -eq 0 ]]; then
  "$work/perk_icons" --energy "$root/content/Textures/AbilityIcons/Energy.png"
fi
