#!/usr/bin/env bash
# Installs the Debian packages that Redoubt needs to build, test and run.
#
# It checks each package with dpkg-query and does nothing, silently, when
# all are present, so every make target can call it. When some are missing:
#   - as root it runs `apt-get update`, then installs only the missing ones;
#   - otherwise it does the same through sudo if sudo needs no password;
#   - otherwise it prints the command to run and exits with status 1.
#
# REDOUBT_EXTRA_PACKAGES (space-separated names) is added to the list. Use it
# to try a new dependency before adding it here, or to check the
# missing-package path with a name that is not installed.
#
# Optional groups, named as arguments, add tools only some targets need:
#   fuzz   clang and its fuzzer runtime, for `make fuzz`
set -euo pipefail

# The one list. Keep it grouped: toolchain, tests and benchmarks, game
# libraries, online services and storage, run-time files for rendering
# without a screen (Mesa's software GL, EGL, a virtual X server).
PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  libgtest-dev libgmock-dev googletest libbenchmark-dev libboost-graph-dev gnuplot-nox
  libsdl2-dev libsdl2-mixer-dev libepoxy-dev libimgui-dev libglm-dev libstb-dev
  libbullet-dev libpugixml-dev nlohmann-json3-dev
  libcurl4-openssl-dev libcpp-httplib-dev libsqlite3-dev sqlite3
  fonts-dejavu-core libgl1-mesa-dri libegl1 libgles2 libegl-dev xvfb xauth
)

# The game builds with GCC; only the fuzz programs need clang 14, whose
# runtime package carries libFuzzer.
FUZZ_PACKAGES=(clang-14 libclang-rt-14-dev)

for group in "$@"; do
  case "${group}" in
    fuzz) PACKAGES+=("${FUZZ_PACKAGES[@]}") ;;
    *) echo "install-deps: unknown package group '${group}' (known: fuzz)" >&2; exit 2 ;;
  esac
done

if [[ -n "${REDOUBT_EXTRA_PACKAGES:-}" ]]; then
  read -r -a extra <<<"${REDOUBT_EXTRA_PACKAGES}"
  PACKAGES+=("${extra[@]}")
fi

missing=()
for pkg in "${PACKAGES[@]}"; do
  # db:Status-Status is "installed" only for a fully unpacked and configured
  # package; half-installed or removed-but-configured ones count as missing.
  if ! dpkg-query -W -f='${db:Status-Status}\n' "${pkg}" 2>/dev/null | grep -qx installed; then
    missing+=("${pkg}")
  fi
done

if (( ${#missing[@]} == 0 )); then
  exit 0
fi

if (( EUID == 0 )); then
  as_root=()
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
  as_root=(sudo)
else
  echo "install-deps: missing Debian packages: ${missing[*]}" >&2
  echo "install-deps: run this as an administrator, then try again:" >&2
  echo "sudo apt-get update && sudo apt-get install -y --no-install-recommends ${missing[*]}"
  exit 1
fi

echo "install-deps: installing ${missing[*]}" >&2

# A fresh machine may have no package lists at all, and old lists name
# versions the mirror no longer serves, so refresh before every install.
# A failed refresh is not fatal: the lists on disk may still be enough.
if ! "${as_root[@]}" apt-get update -qq; then
  echo "install-deps: apt-get update failed; trying with the package lists on disk" >&2
fi

# Wait for a dpkg lock held by another apt run rather than failing at once.
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
  apt-get install -y -qq --no-install-recommends -o DPkg::Lock::Timeout=300 \
  "${missing[@]}"
