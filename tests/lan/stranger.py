#!/usr/bin/env python3
"""A machine that is in no match, sending forged in-match messages to the
game's port: scores, ends and flipper presses, seats that would hand it a
slot, and a catch-up nobody asked for; reliable ones numbered the way a
real peer numbers them, so they pass the transport and reach the match's
own checks. Used only inside a test network namespace.

    stranger.py PORT SECONDS ADDRESS...
"""
import socket
import struct
import sys
import time

port, seconds, targets = int(sys.argv[1]), float(sys.argv[2]), sys.argv[3:]
FORGED_POINTS = 777777
ACK_TYPES = (0xC3, 0xC5, 0xC6, 0xE2, 0xE3)

sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
sock.setsockopt(socket.SOL_SOCKET, socket.SO_BROADCAST, 1)
sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
# The game answers on its own port: bound to it, the stranger sees the acks
# that prove its messages passed the transport and reached the match.
sock.bind(("", port))
sock.setblocking(False)

# The transport takes only the next number after the last one it took, so a
# message lost before the game's socket was open (or a peer record the game
# dropped) would stall every later one. Like a real peer, go on from the
# last acknowledged number, and start again from 1 when a target has been
# silent for a while.
# Our own address, as the machines see it: where a datagram to the first
# target would come from.
probe = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
probe.connect((targets[0], port))
OWN_ADDRESS = probe.getsockname()[0]
probe.close()

acked = {t: 0 for t in targets}
heard = {t: time.monotonic() for t in targets}
acks = 0


def forged(target):
    messages = []
    for player in range(4):
        messages.append((0x43, struct.pack("<Biff", player, FORGED_POINTS, 0.0, 0.0)))
        messages.append((0x46, bytes([0x10 | player])))
    for code in (0, 1, 102):
        messages.append((0x45, bytes([code])))
    # Seat (length byte): every slot would be the stranger's; then presses
    # for them, which only a seated machine may send.
    me = socket.inet_aton(OWN_ADDRESS)
    for slot in range(4):
        messages.append((0x63, bytes([5, slot]) + me))
        messages.append((0x46, bytes([0x10 | slot])))
    # A CatchUp (length byte) for a 4-player match, slot 3, nobody asked for.
    settings = struct.pack("<BBHIiiiiiiiiIiBBBBBBH", 4, 0, 0, 1, 1, 1, 0, 0, 2, 1, 0, 0, 20, 0, 8, 8, 0, 0, 0, 0, 0)
    catch_up = bytes([3, 0]) + settings + bytes(16) + struct.pack("<4i", FORGED_POINTS, 0, 0, 0) + struct.pack("<II", 9000, 1)
    messages.append((0x62, bytes([len(catch_up)]) + catch_up))
    first = acked[target] + 1
    return [struct.pack("<BI", kind, first + i) + payload for i, (kind, payload) in enumerate(messages)]


end = time.monotonic() + seconds
sent = 0
while time.monotonic() < end:
    now = time.monotonic()
    for t in targets:
        if now - heard[t] > 1.0:
            acked[t] = 0
            heard[t] = now
        for datagram in forged(t):
            sock.sendto(datagram, (t, port))
    sent += 1
    time.sleep(0.05)
    while True:
        try:
            data, (sender, _) = sock.recvfrom(2048)
        except BlockingIOError:
            break
        # Messages back to back: acks of our forged types are 5 bytes each.
        at = 0
        while at + 5 <= len(data) and data[at] in ACK_TYPES:
            number = struct.unpack_from("<I", data, at + 1)[0]
            acks += 1
            if sender in acked:
                acked[sender] = max(acked[sender], number)
                heard[sender] = time.monotonic()
            at += 5
print(f"stranger sent {sent} rounds, acks {acks}", file=sys.stderr)
