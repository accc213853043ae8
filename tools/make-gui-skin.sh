#!/usr/bin/env bash
# Rebuilds the interface skin's frame pictures (content/ui/skin/*.png) and
# the software cursor's pictures (content/ui/cursor/*.png) from
# tools/gui_skin/gui_skin.cpp, compiled here with the system compiler against
# stb's encoder (libstb-dev) into a temporary folder. The output is
# deterministic, so running this twice leaves git with nothing to commit.
# The borders content/ui/skin.json gives each frame match the rims painted.
#
#   tools/make-gui-skin.sh                writes into content/ui/skin and content/ui/cursor
#   tools/make-gui-skin.sh SKIN CURSOR    writes into those folders instead
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
skin="${1:-$root/content/ui/skin}"
cursor="${2:-$root/content/ui/cursor}"
mkdir -p "$skin" "$cursor"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

"${CXX:-c++}" -std=c++20 -O2 -Wall -Wextra -I/usr/include/stb -o "$work/gui_skin" \
  "$root/tools/gui_skin/gui_skin.cpp" -lstb
"$work/gui_skin" "$skin" "$cursor"
