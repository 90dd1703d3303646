#!/usr/bin/env bash
# What an idle house window costs: the program's and the X server's CPU
# time over a span of seconds, read from /proc, with one or more velmora
# windows on a private Xvfb, nobody touching them (house view, own house
# hosted on loopback). Also the bytes the program writes a second (its X
# connection is nearly all of them). Run by hand, never from a test.
# Usage: bench/idle_cpu.sh [path to velmora] [seconds] [windows] [display]
#   defaults: build/release/shell/velmora, 30 s, 1 window, display :144
# The program's folder must hold its config/ and assets/ (the build puts
# them there). Ports 24400 and up on loopback. IDLE_SHOT=file.png saves a
# picture of the screen at the end (needs ImageMagick's import).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
exe=$(realpath -m "${1:-$root/build/release/shell/velmora}")
seconds=${2:-30}
windows=${3:-1}
display=${4:-:144}
settle=8

if [ ! -x "$exe" ]; then
  echo "no velmora at $exe" >&2
  exit 1
fi
tick=$(getconf CLK_TCK)
work=$(mktemp -d)
pids=()
xpid=
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  if [ -n "$xpid" ]; then
    kill "$xpid" 2>/dev/null || true
    wait "$xpid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
xpid=$!
for _ in $(seq 50); do
  DISPLAY=$display xdpyinfo >/dev/null 2>&1 && break
  sleep 0.1
done

exedir=$(dirname "$exe")
for i in $(seq 1 "$windows"); do
  d="$work/w$i"
  mkdir -p "$d/config"
  cp -r "$exedir/assets" "$d/"
  cp -r "$exedir/config/." "$d/config/"
  cp "$exe" "$d/velmora"
  port=$((24400 + 10 * i))
  cat >"$d/config/profile.json" <<JSON
{"userId": "idle$i", "name": "Ana $i", "look": "1,2,3,4,5,6,7,8,0,1", "setupDone": true,
 "role": "owner", "port": $port, "discoveryPort": $((port + 1)), "internet": false,
 "sounds": false}
JSON
  (cd "$d" && DISPLAY=$display XDG_CONFIG_HOME="$d/xdg" XDG_CACHE_HOME="$d/cache" \
    exec ./velmora >"$d/out.log" 2>&1) &
  pids+=($!)
done

sleep "$settle"
# utime + stime of a process, in clock ticks.
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
wrote() { awk '/^wchar/ {print $2}' "/proc/$1/io"; }
declare -a a0 w0
for k in "${!pids[@]}"; do
  a0[$k]=$(ticks "${pids[$k]}")
  w0[$k]=$(wrote "${pids[$k]}")
done
x0=$(ticks "$xpid")
sleep "$seconds"
x1=$(ticks "$xpid")
[ -n "${IDLE_SHOT:-}" ] && import -window root -display "$display" "$IDLE_SHOT"
for k in "${!pids[@]}"; do
  a1=$(ticks "${pids[$k]}")
  w1=$(wrote "${pids[$k]}")
  awk -v a="$((a1 - a0[k]))" -v w="$((w1 - w0[k]))" -v t="$tick" -v s="$seconds" -v n="$((k + 1))" \
    'BEGIN {printf "velmora %d: %5.2f %% of a core, %8.1f KB written a second\n", n, 100 * a / t / s, w / 1024 / s}'
done
awk -v x="$((x1 - x0))" -v t="$tick" -v s="$seconds" \
  'BEGIN {printf "Xvfb:      %5.2f %% of a core\n", 100 * x / t / s}'
