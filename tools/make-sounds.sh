#!/usr/bin/env bash
# Rebuilds the game's sound clips (content/audio/*.wav) from the synthesiser
# in tools/synth/synth.cpp. The synthesiser is one standard-library C++ file,
# compiled here with the system compiler into a temporary folder; its output
# is deterministic, so running this twice leaves git with nothing to commit.
#
#   tools/make-sounds.sh              writes every clip into content/audio
#   tools/make-sounds.sh DIR          writes them into DIR instead
#   tools/make-sounds.sh DIR NAME...  only the named clips (synth --list)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="${1:-$root/content/audio}"
shift || true

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

"${CXX:-c++}" -std=c++20 -O2 -Wall -Wextra -o "$work/synth" "$root/tools/synth/synth.cpp"
"$work/synth" "$out" "$@"
