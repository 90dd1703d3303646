#!/bin/sh
# Two PCs for the room tests: network namespaces NAME-a (192.168.78.1) and
# NAME-b (192.168.78.2) joined only by a veth pair, with no route out.
#
#   two_pcs_netns.sh up NAME DIR     creates both
#   two_pcs_netns.sh down NAME DIR   removes both
#
# Exit code 77 from "up": namespaces cannot be created on this machine.
set -u
cmd=$1 name=$2 dir=$3
a=$name-a
b=$name-b

case $cmd in
up)
  ip netns add "$a" 2>"$dir/netns.err" || exit 77
  ip netns add "$b" 2>>"$dir/netns.err" || { ip netns del "$a"; exit 77; }
  set -e
  ip link add "$name-a" type veth peer name "$name-b"
  ip link set "$name-a" netns "$a"
  ip link set "$name-b" netns "$b"
  ip -n "$a" addr add 192.168.78.1/24 dev "$name-a"
  ip -n "$b" addr add 192.168.78.2/24 dev "$name-b"
  for ns in "$a" "$b"; do ip -n "$ns" link set lo up; done
  ip -n "$a" link set "$name-a" up
  ip -n "$b" link set "$name-b" up
  exit 0
  ;;
down)
  ip netns del "$a" 2>/dev/null
  ip netns del "$b" 2>/dev/null
  exit 0
  ;;
*)
  echo "usage: $0 up|down NAME DIR" >&2
  exit 2
  ;;
esac
