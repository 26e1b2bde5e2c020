#!/usr/bin/env bash
# A throw-away LAN of network namespaces, to be sourced by LAN tests.
#
#   source tests/lan/netns.sh
#   lan_up 3                  # machines 1..3 at 10.77.0.1 .. 10.77.0.3/24
#   lan_exec 2 some command   # run inside machine 2
#   lan_start 2 cmd > out &   # the same, as a process of its own: $! is
#                             # the command itself, so it can be killed
#   lan_addr 2                # prints 10.77.0.2
#   lan_loss 20               # drop 20 % of what crosses the bridge
#   lan_hold 1 4              # drop what machine 1 sends to machine 4 ...
#   lan_release               # ... until this
#
# A bridge in a namespace of its own joins one namespace per machine by a
# veth pair; each machine has lo up and a default route, so a broadcast to
# 255.255.255.255 has a way out and stays on this bridge. Names carry a
# per-run prefix, so runs side by side do not meet. Cleanup runs on exit:
# it kills whatever `ip netns pids` lists (processes outlive `ip netns del`)
# and deletes the namespaces.
set -u

LAN_PREFIX="${LAN_PREFIX:-ql$$}"
LAN_BRIDGE_NS="${LAN_PREFIX}-br"
LAN_SUBNET="${LAN_SUBNET:-10.77.0}"
LAN_COUNT=0

lan_ns() { echo "${LAN_PREFIX}-m$1"; }
lan_addr() { echo "${LAN_SUBNET}.$1"; }
lan_exec() {
  local i=$1
  shift
  ip netns exec "$(lan_ns "$i")" "$@"
}

lan_start() {
  local i=$1
  shift
  exec ip netns exec "$(lan_ns "$i")" "$@"
}

lan_down() {
  local ns pid
  for ns in $(ip netns list | awk '{print $1}' | grep "^${LAN_PREFIX}-" || true); do
    for pid in $(ip netns pids "$ns" 2>/dev/null); do kill -9 "$pid" 2>/dev/null || true; done
    ip netns del "$ns" 2>/dev/null || true
  done
}

lan_up() {
  local n=$1 i ns
  LAN_COUNT=$n
  trap lan_down EXIT
  trap 'exit 130' INT TERM
  ip netns add "$LAN_BRIDGE_NS" || return 1
  ip -n "$LAN_BRIDGE_NS" link set lo up
  ip -n "$LAN_BRIDGE_NS" link add br0 type bridge
  ip -n "$LAN_BRIDGE_NS" link set br0 up
  for i in $(seq 1 "$n"); do
    ns=$(lan_ns "$i")
    ip netns add "$ns" || return 1
    ip -n "$ns" link set lo up
    # Namespaces made side by side by other test runs can leave a fresh
    # one briefly unusable as a peer ("Peer netns reference is invalid").
    local try
    for try in 1 2 3 4 5 6; do
      ip -n "$ns" link add eth0 type veth peer name "p$i" netns "$LAN_BRIDGE_NS" 2> /dev/null && break
      [ "$try" = 6 ] && { echo "lan_up: no link for machine $i" >&2; return 1; }
      sleep 0.3
    done
    ip -n "$LAN_BRIDGE_NS" link set "p$i" master br0
    ip -n "$LAN_BRIDGE_NS" link set "p$i" up
    ip -n "$ns" addr add "$(lan_addr "$i")/24" dev eth0
    ip -n "$ns" link set eth0 up
    ip -n "$ns" route add default dev eth0
  done
}

# Random loss of N percent of the UDP the bridge forwards (nftables; this
# kernel has no netem). Address resolution is spared: a lost ARP exchange
# stalls a machine for seconds, which is a different test.
lan_loss() {
  local pct=$1
  ip netns exec "$LAN_BRIDGE_NS" nft -f - <<NFT
table bridge lanloss {
  chain forward {
    type filter hook forward priority 0; policy accept;
    ether type ip ip protocol udp numgen random mod 100 < $pct drop
  }
}
NFT
}

# Everything one machine sends another over UDP is dropped on the bridge
# (its broadcasts still pass) until lan_release.
lan_hold() {
  ip netns exec "$LAN_BRIDGE_NS" nft -f - <<NFT
table bridge lanhold {
  chain forward {
    type filter hook forward priority 0; policy accept;
    ip saddr $(lan_addr "$1") ip daddr $(lan_addr "$2") udp dport 1-65535 drop
  }
}
NFT
}
lan_release() { ip netns exec "$LAN_BRIDGE_NS" nft delete table bridge lanhold; }
