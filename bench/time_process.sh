#!/usr/bin/env bash
# Times whole velmora processes in a batch mode: wall time and peak resident
# memory over several runs, with GNU time, each run in a fresh folder
# without a display and with its own config and cache folders.
# Usage: bench/time_process.sh qa-dump|smoke-test [path to velmora] [runs]
#   qa-dump:    `velmora --qa-dump <folder>`, expects QA_DUMP_OK (5 runs)
#   smoke-test: `velmora --smoke-test`, expects SMOKE_TEST_OK (10 runs)
# The default program is the release build (./scripts/run builds it). Needs
# /usr/bin/time (Debian package "time"). The fonts are the machine's unless
# FONTCONFIG_FILE names others.
set -euo pipefail

mode=${1:-}
case "$mode" in
  qa-dump) expected=QA_DUMP_OK default_runs=5 ;;
  smoke-test) expected=SMOKE_TEST_OK default_runs=10 ;;
  *)
    echo "usage: $0 qa-dump|smoke-test [path to velmora] [runs]" >&2
    exit 2
    ;;
esac
root=$(cd "$(dirname "$0")/.." && pwd)
exe=$(realpath -m "${2:-$root/build/release/shell/velmora}")
runs=${3:-$default_runs}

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
  args=(--smoke-test)
  [ "$mode" = qa-dump ] && args=(--qa-dump "$work/shots")
  out=$(cd "$work/run" && env -u DISPLAY -u WAYLAND_DISPLAY \
    XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" \
    /usr/bin/time -f '%e %M' -o "$work/time.txt" "$exe" "${args[@]}") || true
  if [ "$out" != "$expected" ]; then
    echo "run $i: expected $expected, got '$out'" >&2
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
