#!/usr/bin/env bash
# Installs the missing Debian packages, then configures and builds one build tree.
# Usage: scripts/setup.sh BUILD_DIR [cmake options...]   (package lists chosen by QUOLMAR_GUI)
# QUOLMAR_TARGETS="t1 t2": build only these targets (default: everything, the tests too).
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build}
shift || true

lists=(scripts/packages-core.txt)
gui=ON
for arg in "$@"; do
  [[ $arg == -DQUOLMAR_GUI=OFF ]] && gui=OFF
done
[[ $gui == ON ]] && lists+=(scripts/packages-gui.txt)
[[ -n ${QUOLMAR_EXTRA_PACKAGES:-} ]] && lists+=("$QUOLMAR_EXTRA_PACKAGES")

missing=()
for pkg in $(grep -hv '^#' "${lists[@]}"); do
  status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
  [[ $status == "install ok installed" ]] || missing+=("$pkg")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo=()
  [[ $(id -u) -ne 0 ]] && sudo=(sudo)
  "${sudo[@]}" apt-get update -q
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

cmake -S . -B "$build_dir" -G Ninja "$@" >/dev/null
targets=()
for target in ${QUOLMAR_TARGETS:-}; do
  targets+=(--target "$target")
done
cmake --build "$build_dir" -j "$(nproc)" "${targets[@]}"
