#!/usr/bin/env bash
# Times the whole screenshot-dump process: wall time and peak resident
# memory of `velmora --qa-dump <folder>`, over several runs, with GNU time.
# Usage: bench/qa_dump.sh [path to velmora] [runs]   (default: the release
# build, 5 runs). Needs /usr/bin/time (Debian package "time"). The fonts are
# the machine's unless FONTCONFIG_FILE names others.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
exe=$(realpath -m "${1:-$root/build/release/shell/velmora}")
runs=${2:-5}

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
mkdir -p "$work/run"

walls=()
peaks=()
for i in $(seq 1 "$runs"); do
  rm -rf "$work/shots"
  out=$(cd "$work/run" && env -u DISPLAY -u WAYLAND_DISPLAY \
    XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" \
    /usr/bin/time -f '%e %M' -o "$work/time.txt" "$exe" --qa-dump "$work/shots") || true
  if [ "$out" != "QA_DUMP_OK" ]; then
    echo "run $i: expected QA_DUMP_OK, got '$out'" >&2
    exit 1
  fi
  read -r wall peak <"$work/time.txt"
  walls+=("$wall")
  peaks+=("$peak")
  printf 'run %2d: %6s s  %7s KiB\n' "$i" "$wall" "$peak"
done

median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }
minmax() { printf '%s\n' "$@" | sort -n | sed -n '1p;$p' | paste -sd' ' -; }

echo "wall time (s):   median $(median "${walls[@]}"), min/max $(minmax "${walls[@]}")"
echo "peak RSS (KiB):  median $(median "${peaks[@]}"), min/max $(minmax "${peaks[@]}")"
