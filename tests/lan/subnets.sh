#!/usr/bin/env bash
# Test networks of more than one LAN, to be sourced by LAN tests after
# netns.sh (whose prefix, lan_ns, lan_exec, lan_start and lan_down they
# share: machine i is still namespace ${LAN_PREFIX}-m$i).
#
#   source tests/lan/netns.sh; source tests/lan/subnets.sh
#   net_bridge a                    # a LAN: a bridge in a namespace of its own
#   net_machine 1                   # machine 1, with lo up and no link yet
#   net_link 1 eth0 a 10.77.0.1/24  # a port on LAN a, with this address
#   net_route 1 default dev eth0    # any `ip route add` of machine 1
#   net_router 9                    # machine 9 forwards between its links
#   net_drop_type 1 0x23            # machine 1 drops UDP datagrams whose
#                                   # first byte is this message type
#
# A router forwards unicast only: a broadcast, to 255.255.255.255 or to a
# LAN's own broadcast address, stays on the LAN it was sent on. Cleanup on
# exit as in netns.sh.
set -u

net_bridge_ns() { echo "${LAN_PREFIX}-br$1"; }

# A namespace of this run, with lo up, cleaned up on exit.
net_ns_add() {
  trap lan_down EXIT
  trap 'exit 130' INT TERM
  ip netns add "$1" || return 1
  ip -n "$1" link set lo up
}

net_bridge() {
  local ns
  ns=$(net_bridge_ns "$1")
  net_ns_add "$ns" || return 1
  ip -n "$ns" link add br0 type bridge
  ip -n "$ns" link set br0 up
}

net_machine() { net_ns_add "$(lan_ns "$1")"; }

# net_link MACHINE IFACE BRIDGE ADDRESS/PREFIX
net_link() {
  local i=$1 ifname=$2 bridge=$3 address=$4 ns brns port try
  ns=$(lan_ns "$i")
  brns=$(net_bridge_ns "$bridge")
  port="p$i$ifname"
  # As in lan_up: a fresh namespace can briefly refuse to be a peer.
  for try in 1 2 3 4 5 6; do
    ip -n "$ns" link add "$ifname" type veth peer name "$port" netns "$brns" 2> /dev/null && break
    [ "$try" = 6 ] && { echo "net_link: no link $ifname for machine $i" >&2; return 1; }
    sleep 0.3
  done
  ip -n "$brns" link set "$port" master br0
  ip -n "$brns" link set "$port" up
  ip -n "$ns" addr add "$address" dev "$ifname"
  ip -n "$ns" link set "$ifname" up
}

net_route() {
  local i=$1
  shift
  ip -n "$(lan_ns "$i")" route add "$@"
}

net_router() {
  ip netns exec "$(lan_ns "$1")" sysctl -qw net.ipv4.ip_forward=1
}

# A machine of an older wire, as far as one message type goes: it never
# sees a datagram that begins with that type.
net_drop_type() {
  ip netns exec "$(lan_ns "$1")" nft -f - <<NFT
table inet oldwire {
  chain input {
    type filter hook input priority 0; policy accept;
    udp dport 2006 @th,64,8 $2 counter drop
  }
}
NFT
}

# How many datagrams net_drop_type has dropped on machine $1.
net_dropped() {
  ip netns exec "$(lan_ns "$1")" nft list table inet oldwire 2> /dev/null |
    sed -n 's/.*counter packets \([0-9]*\).*/\1/p' | head -1
}
