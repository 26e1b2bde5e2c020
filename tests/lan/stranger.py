#!/usr/bin/env python3
"""A machine of the game's wire written apart from the game, used only
inside a test network namespace. Two roles:

    stranger.py PORT SECONDS ADDRESS...

is in no match and sends forged in-match messages to the game's port:
scores, ends and flipper presses, seats that would hand it a slot, and a
catch-up nobody asked for; reliable ones numbered the way a real peer
numbers them, so they pass the transport and reach the match's own checks.

    stranger.py play PORT SECONDS
    stranger.py talk PORT SECONDS

joins the first lobby it hears of and plays its slot without ever pressing
a flipper, speaking only the first wire: every reliable message is
acknowledged, snapshot types beyond 0x20 are stepped over by their length
byte like any type it does not know. With talk it also sends, once
joined, forged names and chat lines to its host: a name too long and with
bytes the font lacks, lines with such bytes, one of only such bytes, one
far too long, one that claims another slot, and, 1.5 s later, a flood of
eight. It prints what it saw as one JSON
line: its slot, the end code, the scores summed from the host's Score
messages, and the snapshot parts it took and stepped over.
"""
import json
import socket
import struct
import sys
import time

RELIABLE, LENGTH, ACK = 0x40, 0x20, 0x80
# Payload lengths of the types without a length byte.
FIXED_LENGTH = {0x41: 1, 0x43: 13, 0x45: 1, 0x46: 1}


def split(data):
    """The messages of one datagram as (type, sequence, payload); a message
    cut short ends the datagram."""
    at, out = 0, []
    while at < len(data):
        kind, at, sequence = data[at], at + 1, 0
        if kind & RELIABLE:
            if at + 4 > len(data):
                break
            sequence = struct.unpack_from("<I", data, at)[0]
            at += 4
        if kind & ACK:
            out.append((kind, sequence, b""))
            continue
        if kind & LENGTH:
            if at >= len(data):
                break
            length, at = data[at], at + 1
        else:
            length = FIXED_LENGTH.get(kind, 0)
        if at + length > len(data):
            break
        out.append((kind, sequence, data[at:at + length]))
        at += length
    return out


def talk_messages(slot, phase):
    """The forged names and lines of each phase, as (type, payload)."""
    if phase == 0:
        name = b"ABCDEFGHIJ\x01KLMNOP/QRSTUVWXYZ0123456789"
        line = lambda text, who=slot: (0x69, bytes([len(text) + 1, who]) + text)
        return [(0x67, bytes([len(name)]) + name),
                line(b"Hello\x07 there/ friend"),
                line(b"\x01\x02\x1b\x7f\xff"),
                line(b"Not mine", (slot + 1) % 8),
                line(b"L" * 200)]
    return [(0x69, bytes([8, slot]) + b"flood %d" % n) for n in range(8)]


def play(port, seconds, talk=False):
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    sock.bind(("", port))
    sock.settimeout(0.02)
    host = None
    last_received = {}  # per sender: the last reliable sequence taken
    join_acked = False
    slot, end_code, arena = None, None, 0
    scores = [0] * 8
    numbers, narrow, stepped_over, highest_first = set(), 0, 0, -1
    asked = time.monotonic()
    ended_at = None
    sent_number, talked, joined_at = 1, 0, None
    stop = time.monotonic() + seconds
    while time.monotonic() < stop and (ended_at is None or time.monotonic() < ended_at + 1.0):
        try:
            data, (sender, _) = sock.recvfrom(2048)
        except socket.timeout:
            data, sender = b"", None
        acks = b""
        for kind, sequence, payload in split(data):
            if kind & ACK:
                if sender == host and kind == (0x50 | ACK) and sequence == 1:
                    join_acked = True
                continue
            if kind & RELIABLE:
                last = last_received.get(sender, 0)
                if sequence > last + 1:
                    continue  # a gap: it comes again
                acks += struct.pack("<BI", kind | ACK, sequence)
                if sequence <= last:
                    continue  # a repeat
                last_received[sender] = sequence
            if kind == 0x21 and host is None:
                host = sender
            elif sender != host:
                continue
            elif kind == 0x41 and payload:
                slot = payload[0]
                joined_at = joined_at or time.monotonic()
            elif kind == 0x60 and len(payload) >= 56:
                arena = payload[0]
            elif kind == 0x43 and len(payload) == 13:
                player, points = struct.unpack_from("<Bi", payload)
                if player < 8:
                    scores[player] += points
            elif kind == 0x45 and payload and end_code is None:
                end_code, ended_at = payload[0], time.monotonic()
            elif kind == 0x20 and len(payload) >= 5:
                narrow += 1
                numbers.add(struct.unpack_from("<I", payload)[0])
                highest_first = max(highest_first, payload[4])
            elif kind not in (0x42, 0x46, 0x47):
                stepped_over += 1  # a type of a later wire, or one never sent
        if acks:
            sock.sendto(acks, (sender, port))
        if talk and slot is not None and slot < 8 and talked < 2 and \
                time.monotonic() - joined_at >= 0.3 + 1.5 * talked:
            datagram = b""
            for kind, payload in talk_messages(slot, talked):
                sent_number += 1
                datagram += struct.pack("<BI", kind, sent_number) + payload
            sock.sendto(datagram, (host, port))
            talked += 1
        if host is not None and not join_acked and time.monotonic() - asked > 0.05:
            asked = time.monotonic()
            sock.sendto(struct.pack("<BI", 0x50, 1), (host, port))
    print(json.dumps({"slot": slot, "arena": arena, "endCode": end_code, "scores": scores[:arena],
                      "snapshots": len(numbers), "narrowParts": narrow, "highestFirstIndex": highest_first,
                      "steppedOver": stepped_over}))


def host(port, seconds):
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_BROADCAST, 1)
    sock.bind(("", port))
    sock.settimeout(0.02)
    joiner, started, start_acked, left = None, None, False, False
    last_received = {}
    announced = 0.0
    arena = 4
    settings = bytearray(56)
    settings[0] = arena
    struct.pack_into("<I", settings, 4, 777)       # seed
    struct.pack_into("<iiiiiiii", settings, 8, 1, 1, 0, 0, 2, 1, 0, 0)
    struct.pack_into("<Ii", settings, 40, 30, 0)   # time limit, point limit
    settings[48:53] = bytes([255] * 5)             # every count at its byte's most
    # JoinReply (slot 1) and the Start, the host's first two reliable
    # messages to the joiner, sent together until the Start is acknowledged.
    # The Start names no other machine: the other slots are the computer's.
    welcome = (struct.pack("<BIB", 0x41, 1, 1) +
               struct.pack("<BIB", 0x60, 2, 56 + 4 * (arena - 1)) + bytes(settings) + bytes(4 * (arena - 1)))
    stop = time.monotonic() + seconds
    while time.monotonic() < stop and not left:
        now = time.monotonic()
        if joiner is None and now - announced > 0.1:
            announced = now
            # Announce of match type 0: nothing joined yet, 4 players, 30 s.
            sock.sendto(struct.pack("<BBBBBI", 0x21, 7, 0, 0, arena, 30), ("255.255.255.255", port))
        try:
            data, (sender, _) = sock.recvfrom(2048)
        except socket.timeout:
            data, sender = b"", None
        acks = b""
        for kind, sequence, payload in split(data):
            if kind & ACK:
                if sender == joiner and kind == (0x60 | ACK) and sequence == 2:
                    start_acked = True
                continue
            if kind & RELIABLE:
                last = last_received.get(sender, 0)
                if sequence > last + 1:
                    continue
                acks += struct.pack("<BI", kind | ACK, sequence)
                if sequence <= last:
                    continue
                last_received[sender] = sequence
            if kind == 0x50 and joiner is None:
                joiner, started = sender, 0.0
            elif kind == 0x51 and sender == joiner and started is not None:
                left = True
        if acks:
            sock.sendto(acks, (sender, port))
        if started is not None and not start_acked and time.monotonic() - started > 0.05:
            started = time.monotonic()
            sock.sendto(welcome, (joiner, port))
    print(json.dumps({"joined": joiner is not None, "startAcked": start_acked, "left": left}))


if len(sys.argv) > 1 and sys.argv[1] == "host":
    host(int(sys.argv[2]), float(sys.argv[3]))
    sys.exit(0)

if len(sys.argv) > 1 and sys.argv[1] in ("play", "talk"):
    play(int(sys.argv[2]), float(sys.argv[3]), sys.argv[1] == "talk")
    sys.exit(0)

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
