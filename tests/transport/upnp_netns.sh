#!/bin/sh
# A real UPnP gateway (miniupnpd) in network namespaces of its own, for the
# port mapper's test. Nothing here touches the machine's own network: the
# two namespaces are joined only to each other and have no route out.
#
#   upnp_netns.sh up NAME DIR     NAME-gw (gateway) and NAME-cl (client)
#   upnp_netns.sh rules NAME DIR  prints the gateway's nftables rules
#   upnp_netns.sh down NAME DIR   stops miniupnpd and removes both namespaces
#
# Exit code 77 from "up": namespaces cannot be created on this machine.
set -u
cmd=$1 name=$2 dir=$3
gw=$name-gw
cl=$name-cl
ext_ip=${VL_UPNP_EXT_IP:-100.128.0.1}

case $cmd in
up)
  ip netns add "$gw" 2>"$dir/netns.err" || exit 77
  ip netns add "$cl" 2>>"$dir/netns.err" || { ip netns del "$gw"; exit 77; }
  set -e
  # LAN: gateway 192.168.77.1, client 192.168.77.2; multicast goes to the LAN.
  ip link add "$name-g" type veth peer name "$name-c"
  ip link set "$name-g" netns "$gw"
  ip link set "$name-c" netns "$cl"
  ip -n "$gw" addr add 192.168.77.1/24 dev "$name-g"
  ip -n "$cl" addr add 192.168.77.2/24 dev "$name-c"
  ip -n "$gw" link set lo up
  ip -n "$cl" link set lo up
  ip -n "$gw" link set "$name-g" up
  ip -n "$cl" link set "$name-c" up
  ip -n "$cl" route add 224.0.0.0/4 dev "$name-c"
  # WAN: a veth pair that stays inside the gateway's namespace.
  ip -n "$gw" link add wan0 type veth peer name wan1
  ip -n "$gw" link set wan0 up
  ip -n "$gw" link set wan1 up
  # The chains miniupnpd fills in (its table "filter", family inet).
  cat >"$dir/rules.nft" <<'EOF'
table inet filter {
  chain miniupnpd {
  }
  chain prerouting_miniupnpd {
  }
  chain postrouting_miniupnpd {
  }
  chain forward {
    type filter hook forward priority 0; policy drop;
    jump miniupnpd
  }
  chain prerouting {
    type nat hook prerouting priority -100; policy accept;
    jump prerouting_miniupnpd
  }
  chain postrouting {
    type nat hook postrouting priority 100; policy accept;
    jump postrouting_miniupnpd
  }
}
EOF
  ip netns exec "$gw" nft -f "$dir/rules.nft"
  cat >"$dir/miniupnpd.conf" <<EOF
ext_ifname=wan0
ext_ip=$ext_ip
listening_ip=$name-g
http_port=5000
enable_upnp=yes
enable_natpmp=no
secure_mode=yes
system_uptime=yes
lease_file=$dir/leases
uuid=3d3cec3a-8cf0-11e0-98ee-001a6bd2d07b
allow 1024-65535 192.168.77.0/24 1024-65535
deny 0-65535 0.0.0.0/0 0-65535
EOF
  ip netns exec "$gw" miniupnpd -d -f "$dir/miniupnpd.conf" -P "$dir/miniupnpd.pidfile" \
    >"$dir/miniupnpd.log" 2>&1 &
  echo $! >"$dir/miniupnpd.pid"
  set +e
  i=0
  while [ $i -lt 100 ]; do
    grep -q "HTTP listening" "$dir/miniupnpd.log" && exit 0
    kill -0 "$(cat "$dir/miniupnpd.pid")" 2>/dev/null || break
    sleep 0.05
    i=$((i + 1))
  done
  cat "$dir/miniupnpd.log" >&2
  exit 1
  ;;
rules)
  ip netns exec "$gw" nft list ruleset
  ;;
down)
  if [ -f "$dir/miniupnpd.pid" ]; then
    pid=$(cat "$dir/miniupnpd.pid")
    kill "$pid" 2>/dev/null
    i=0
    while kill -0 "$pid" 2>/dev/null && [ $i -lt 100 ]; do sleep 0.05; i=$((i + 1)); done
    kill -0 "$pid" 2>/dev/null && kill -9 "$pid" 2>/dev/null
    rm -f "$dir/miniupnpd.pid"
  fi
  ip netns del "$cl" 2>/dev/null
  ip netns del "$gw" 2>/dev/null
  exit 0
  ;;
*)
  echo "usage: $0 up|rules|down NAME DIR" >&2
  exit 2
  ;;
esac
