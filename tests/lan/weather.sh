#!/usr/bin/env bash
# Delay and jitter on the links of a test network made by netns.sh, to be
# sourced after it (this kernel has no netem):
#
#   lan_up 3
#   lan_delay 2 200 60        # machine 2's link: 200 +/- 60 ms each way
#   lan_delay 3 50 50 nofifo  # packets may overtake each other
#   lan_static_arp            # after the last lan_delay
#   lan_rtt 1 2               # prints the measured round trip in ms
#
# A delayed machine's veth end leaves the network's bridge for a bridge of
# its own with tap A; a hub switch on A hands every frame to a wire filter
# that delays it onto tap B, which sits on the network's bridge. Both
# directions pass the filter. The switches and filters run inside the
# bridge namespace, so netns.sh's cleanup ends them with everything else
# it started there; their sockets and logs go below LAN_WEATHER_DIR, a
# folder of the caller's run that the caller removes.
set -u


lan_delay() {
  local i=$1 ms=$2 jitter=${3:-0} order=${4:-fifo} br=$LAN_BRIDGE_NS dir
  command -v vde_switch > /dev/null && command -v wirefilter > /dev/null || {
    echo "lan_delay: needs vde-switch and vde-wirefilter" >&2
    return 1
  }
  dir="${LAN_WEATHER_DIR:?a folder of this run for the switches sockets}/m$i"
  mkdir -p "$dir"
  ip -n "$br" link add "bd$i" type bridge
  ip -n "$br" link set "bd$i" up
  ip -n "$br" tuntap add dev "ta$i" mode tap
  ip -n "$br" tuntap add dev "tb$i" mode tap
  ip -n "$br" link set "p$i" nomaster
  ip -n "$br" link set "p$i" master "bd$i"
  ip -n "$br" link set "ta$i" master "bd$i"
  ip -n "$br" link set "tb$i" master br0
  ip -n "$br" link set "ta$i" up
  ip -n "$br" link set "tb$i" up
  ip netns exec "$br" vde_switch --daemon --hub --tap "ta$i" --sock "$dir/sw" \
    < /dev/null > "$dir/switch.log" 2>&1 || return 1
  local filter=(wirefilter -v "$dir/sw:tap://tb$i" -d "$ms+$jitter")
  [ "$order" = nofifo ] && filter+=(-N)
  ip netns exec "$br" setsid -f sh -c "sleep infinity | ${filter[*]}" < /dev/null > "$dir/filter.log" 2>&1
  # The filter's tap comes up once it runs.
  local try
  for try in $(seq 1 50); do
    ip netns exec "$br" sh -c "ip -o link show tb$i" | grep -q "LOWER_UP" && return 0
    sleep 0.1
  done
  echo "lan_delay: the wire filter of machine $i did not start: $(cat "$dir/filter.log")" >&2
  return 1
}

# Address resolution through seconds of delay stalls the first datagrams;
# every machine is told every other's hardware address instead.
lan_static_arp() {
  local i j mac
  for j in $(seq 1 "$LAN_COUNT"); do
    mac=$(ip -n "$(lan_ns "$j")" -o link show eth0 | sed -n 's/.*link\/ether \([0-9a-f:]*\).*/\1/p')
    for i in $(seq 1 "$LAN_COUNT"); do
      [ "$i" = "$j" ] && continue
      ip -n "$(lan_ns "$i")" neigh replace "$(lan_addr "$j")" lladdr "$mac" dev eth0 nud permanent
    done
  done
}

# The round trip from machine $1 to $2 in ms (the median of ten UDP echoes
# on port 2007, sent 20 ms apart), printed; "none" when no echo came back.
lan_rtt() {
  lan_start "$2" python3 -c '
import socket
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.bind(("", 2007)); s.settimeout(8)
try:
    for _ in range(10):
        d, a = s.recvfrom(64); s.sendto(d, a)
except OSError:
    pass' &
  local echo=$!
  sleep 0.2
  lan_exec "$1" python3 -c '
import socket, sys, time
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.settimeout(0.02)
sent, rtts = {}, []
end = time.monotonic() + 4
while time.monotonic() < end and len(rtts) < 10:
    if len(sent) < 10:
        sent[len(sent)] = time.monotonic(); s.sendto(b"%d" % (len(sent) - 1), (sys.argv[1], 2007))
    try:
        k = int(s.recv(64)); rtts.append((time.monotonic() - sent[k]) * 1000)
    except (OSError, ValueError, KeyError):
        pass
print("%.0f" % sorted(rtts)[len(rtts) // 2] if rtts else "none")' "$(lan_addr "$2")"
  kill "$echo" 2> /dev/null
  wait "$echo" 2> /dev/null
  return 0
}
