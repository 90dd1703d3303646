#!/usr/bin/env bash
# Times the whole smoke-test process: wall time and peak resident memory of
# `velmora --smoke-test`, over several runs, with GNU time.
# Usage: bench/smoke_test.sh [path to velmora] [runs]   (default: the release
# build, 10 runs). Needs /usr/bin/time (Debian package "time").
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
exe=$(realpath -m "${1:-$root/build/release/shell/velmora}")
runs=${2:-10}

if [ ! -x "$exe" ]; then
  echo "no velmora at $exe; build it first (./scripts/run builds build/release)" >&2
  exit 1
fi
if [ ! -x /usr/bin/time ]; then
  echo "/usr/bin/time is missing: apt-get install time" >&2
  exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

walls=()
peaks=()
for i in $(seq 1 "$runs"); do
  out=$(cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY \
    XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" \
    /usr/bin/time -f '%e %M' -o "$work/time.txt" "$exe" --smoke-test) || true
  if [ "$out" != "SMOKE_TEST_OK" ]; then
    echo "run $i: expected SMOKE_TEST_OK, got '$out'" >&2
    exit 1
  fi
  read -r wall peak <"$work/time.txt"
  walls+=("$wall")
  peaks+=("$peak")
  printf 'run %2d: %5s s  %6s KiB\n' "$i" "$wall" "$peak"
done

median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }
minmax() { printf '%s\n' "$@" | sort -n | sed -n '1p;$p' | paste -sd' ' -; }

echo "wall time (s):   median $(median "${walls[@]}"), min/max $(minmax "${walls[@]}")"
echo "peak RSS (KiB):  median $(median "${peaks[@]}"), min/max $(minmax "${peaks[@]}")"
