#!/usr/bin/env bash
# Rebuilds the level interface's roster icons: the build menu's tower
# buttons (content/Textures/TowerIcons/*.png), the wave preview's creep
# badges (content/Textures/CreepIcons/*.png) and the ability bar's pictures
# (content/Textures/AbilityIcons/<Name>.png and <Name>Unavailable.png; the
# energy's Energy.png beside them is make-perk-icons.sh's). They come from
# tools/perk_icons/unit_icons.cpp, compiled here with the system compiler
# against stb's encoder (libstb-dev) into a temporary folder. The output is
# deterministic, so running this twice leaves git with nothing to commit.
# The templates and the ability list name the files by hand ("icon",
# "iconUnavailable"); `unit_icons --list` prints what is written.
#
#   tools/make-unit-icons.sh        writes every icon under content/Textures
#   tools/make-unit-icons.sh DIR    writes them under DIR instead
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="${1:-$root/content/Textures}"
mkdir -p "$out"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

"${CXX:-c++}" -std=c++20 -O2 -Wall -Wextra -I/usr/include/stb -o "$work/unit_icons" \
  "$root/tools/perk_icons/unit_icons.cpp" -lstb
"$work/unit_icons" "$out"
