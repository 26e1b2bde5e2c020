#!/usr/bin/env python3
"""A machine that is in no match, sending forged in-match messages to the
game's port: scores, ends and flipper presses, reliable ones with the
sequence numbers a new peer would use, so they pass the transport and reach
the match's own checks. Used only inside a test network namespace.

    stranger.py PORT SECONDS ADDRESS...
"""
import socket
import struct
import sys
import time

port, seconds, targets = int(sys.argv[1]), float(sys.argv[2]), sys.argv[3:]
FORGED_POINTS = 777777

sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
sock.setsockopt(socket.SOL_SOCKET, socket.SO_BROADCAST, 1)
sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
# The game answers on its own port: bound to it, the stranger sees the acks
# that prove its messages passed the transport and reached the match.
sock.bind(("", port))
sock.setblocking(False)
acks = 0
seq = {t: 0 for t in targets}


def reliable(target, kind, payload):
    seq[target] += 1
    return struct.pack("<BI", kind, seq[target]) + payload


end = time.monotonic() + seconds
sent = 0
while time.monotonic() < end:
    for t in targets:
        for player in range(4):
            score = struct.pack("<Biff", player, FORGED_POINTS, 0.0, 0.0)
            sock.sendto(reliable(t, 0x43, score), (t, port))
            sock.sendto(reliable(t, 0x46, bytes([0x10 | player])), (t, port))
        for code in (0, 1, 102):
            sock.sendto(reliable(t, 0x45, bytes([code])), (t, port))
        sent += 1
    time.sleep(0.05)
    while True:
        try:
            data, _ = sock.recvfrom(2048)
        except BlockingIOError:
            break
        # Messages back to back: acks of our forged types are 5 bytes each.
        at = 0
        while at + 5 <= len(data) and data[at] in (0xC3, 0xC5, 0xC6):
            acks += 1
            at += 5
print(f"stranger sent {sent} rounds, acks {acks}", file=sys.stderr)
