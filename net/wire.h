#pragma once
// The datagram format shared by every build of the game. Changing anything
// here breaks play with other machines.
//
// A datagram (at most 1024 bytes) is messages back to back, nothing before,
// between or after them. One message:
//
//   +------+--------------------+--------+----------------------+
//   | type | sequence (u32 LE)  | length | payload              |
//   +------+--------------------+--------+----------------------+
//     1      4, only if type      1, only   `length` bytes if the
//            has ReliableFlag     if type   type has LengthFlag, else
//                                 has       FixedPayloadLength(type);
//                                 LengthFlag  nothing at all for an ack
//
// Flags live in the type byte: 0x80 AckFlag, 0x40 ReliableFlag, 0x20
// LengthFlag. An ack is the acknowledged type plus AckFlag followed by the
// acknowledged sequence number; it keeps ReliableFlag, so the number is
// always there, and it never carries a length or payload.
//
// Types a machine does not know are acknowledged when reliable and
// otherwise ignored, so a type added later reaches only the builds that
// know it; unreliable ones carry LengthFlag, so older builds can step over
// them. Added so far:
//
//   0x22 WideSnapshot (unreliable, length byte): the entities of a snapshot
//        from list index 256 on, which the one-byte index of Snapshot
//        cannot name. Payload:
//          0-3  snapshot number (u32 LE), shared with that snapshot's
//               Snapshot messages
//          4-5  list index of the first record (u16 LE)
//          6..  records back to back, as in Snapshot
//        At most 255 bytes, split by the same rule (net/replication.h).
//
//   0x23 GameQuery (unreliable, length byte): a machine asks a host it
//        knows by address, beyond the reach of its broadcasts, for its game.
//
//          +------+--------+---------+-----------------------------------+
//          | 0x23 | length | version | zeros, to kGameQueryLength in all |
//          +------+--------+---------+-----------------------------------+
//            1      1, >= 63   1 (1)   the rest of the payload
//
//        A host with an open lobby answers with its Announce, the host of a
//        running match it announces with its AnnounceRunning, each sent to
//        the asker alone; anything else
//        ignores it. A query is never shorter than the longest answer (63
//        payload bytes), so a forged sender address never draws more bytes
//        from a host than it sent.
//
//   Channel         0x24, unreliable, length 8: 0-3 the sender's channel id
//                   (u32, never 0), 4-7 base (u32): every reliable message
//                   of that channel up to this number is settled. Sent first
//                   in every datagram that carries reliable messages; the
//                   messages after it in the datagram belong to that channel.
//   AnnounceRunning 0x25, unreliable, length 12 or 63, broadcast by the host
//                   of a running match (see below for when):
//                   0-3 time left (ms, u32), 4 slots the computer plays (u8),
//                   5.. the payload of an Announce (7 or 58 bytes).
//   JoinRunning     0x61, reliable, length 0: asks the host of a running
//                   match for a slot. Refused with a JoinReply of 255.
//   CatchUp         0x62, reliable, length 18 + 8 * arena: the host's answer
//                   to a JoinRunning it grants: 0 the slot granted, 1 the
//                   host's slot, 2-57 MatchSettings, then arena addresses
//                   (u32, 0 = the computer's; the host's own and the
//                   receiver's are left to it), then arena scores (i32),
//                   then time left (ms, u32), then the snapshot number (u32).
//   Seat            0x63, reliable, length 5, host to every slot: 0 slot,
//                   1-4 the address that now plays it (u32, 0 = the computer).
//   ScoreTable      0x64, reliable, length 5 + 4 * arena: every score of the
//                   match at once. 0 kind (0: the host's, sent when it takes
//                   a match over and after a CatchUp; 1: a machine's own once
//                   it has lost the host), 1-4 how many score changes the
//                   table holds (u32), then arena scores (i32). The host's
//                   scores are reliable and in order, so of two tables the
//                   one holding more changes holds all the other does.
//   PlayerName      0x67, reliable, length 0-16, a machine to its host: its
//                   player's name, in the font's glyphs (empty: none).
//   Roster          0x68, reliable, host to every slot: for each of the
//                   eight slots in order, a length (u8, 0-16) and that many
//                   bytes of the name; 0 where no name is known (a machine
//                   that sends none), 255 and no bytes for a slot nobody
//                   holds, which the computer plays.
//   Chat            0x69, reliable, length 1-81: 0 the slot of the player
//                   who wrote it, 1.. the line (at most 80 glyphs of the
//                   font). Sent to every slot; in a lobby the joined machines
//                   know only the host, which passes each line on to the
//                   others. A machine of the first wire sends none of these
//                   and ignores them, and keeps its colour for a name.
// Every name and line from the wire is held to the font's glyphs and cut
// to its length before it is kept.
//   ComputerLevel   0x2B, unreliable, length 1, sent by a host after each
//                   Announce and AnnounceRunning, to the same address: 0 the
//                   level of its computer players (0 Easy, 1 Normal, 2 Hard,
//                   3 Expert). A later build may send more bytes; a
//                   machine reads the first and ignores the rest. After the
//                   answer to a GameQuery only while both together are no
//                   longer than the query's payload.
//   Version         0x27, unreliable, length 2-19, sent by a host after each
//                   Announce and AnnounceRunning, to the same address (after
//                   the answer to a GameQuery only while all three fit in
//                   the query's payload): 0 the wire version it speaks (u8;
//                   the first wire, which sends none, is 1), 1 the length of
//                   its game version (u8, 0-16), then that many bytes of it,
//                   in the font's glyphs, then a byte of flags (bit 0: a
//                   host that takes no seat of its own; missing from the
//                   builds before it, which means 0). A later build may send
//                   more bytes after these; a machine ignores them.
//   Hello           0x6A, reliable, the same payload as Version: a machine
//                   tells a host its versions just before its JoinRequest
//                   or JoinRunning, and the host answers with its own just
//                   before its JoinReply. A host refuses (JoinReply 255) a
//                   machine of another wire version; a machine that sends
//                   no Hello speaks the first wire and is let in as ever.
//   Watch           0x6B, reliable, length 0: a machine asks the host of a
//                   lobby or a running match to watch it: no slot, no input.
//   WatchReply      0x6C, reliable, the host's answer: 0 granted (1),
//                   waiting (2, nothing more: a lobby, whose match the
//                   watcher gets with a WatchReply of 1 at its Begin; a build
//                   before it reads this as refused) or refused (0, nothing
//                   more: a full house of watchers, neither lobby nor running
//                   match, another wire); when granted 1 the host's
//                   slot, 2-57 MatchSettings, then arena addresses (u32, 0 =
//                   the computer's, the host's own left to the receiver),
//                   arena scores (i32), time left (ms, u32) and the snapshot
//                   number (u32), as in a CatchUp. The host then sends the
//                   watcher a copy of everything it sends the slots of the
//                   match (snapshots, scores, seats, names, flipper presses,
//                   the end). A machine of the first wire never sends Watch.
//   HostGone        0x65, reliable, length 1, among the machines of a match
//                   whose host took no seat and has fallen silent: 0 "I lost
//                   the host too", 1 "I carry the match on as its host" (sent
//                   by the lowest slot a machine holds, once every other
//                   machine of the match has said 0). A machine of the first
//                   wire never hears it: its hosts tell no flags.
//   AnnounceRunning is sent while a person or a watcher may still come in:
//   with 0 computer slots for a match only a watcher can, which the builds
//   before this one drop and a machine of the first wire never reads.
#include <cstddef>
#include <cstdint>

#include "platform/udp.h"

namespace QUILO {

constexpr uint8_t AckFlag = 0x80;
constexpr uint8_t ReliableFlag = 0x40;
constexpr uint8_t LengthFlag = 0x20;

namespace msg {
constexpr uint8_t Snapshot = 0x20;      // ' '
constexpr uint8_t Announce = 0x21;      // '!'
constexpr uint8_t GameQuery = 0x23;     // '#'
constexpr uint8_t JoinReply = 0x41;     // 'A'
constexpr uint8_t Begin = 0x42;         // 'B'
constexpr uint8_t Score = 0x43;         // 'C'
constexpr uint8_t End = 0x45;           // 'E'
constexpr uint8_t FlipperInput = 0x46;  // 'F'
constexpr uint8_t KeepAlive = 0x47;     // 'G'
constexpr uint8_t Wake = 0x4F;          // 'O': a lone byte, parsed as nothing
constexpr uint8_t JoinRequest = 0x50;   // 'P'
constexpr uint8_t Leave = 0x51;         // 'Q'
constexpr uint8_t Start = 0x60;         // '`'
constexpr uint8_t WideSnapshot = 0x22;  // '"'
constexpr uint8_t Channel = 0x24;          // '$'
constexpr uint8_t AnnounceRunning = 0x25;  // '%'
constexpr uint8_t JoinRunning = 0x61;      // 'a'
constexpr uint8_t CatchUp = 0x62;          // 'b'
constexpr uint8_t Seat = 0x63;             // 'c'
constexpr uint8_t ScoreTable = 0x64;       // 'd'
constexpr uint8_t PlayerName = 0x67;       // 'g'
constexpr uint8_t Roster = 0x68;           // 'h'
constexpr uint8_t Chat = 0x69;             // 'i'
constexpr uint8_t ComputerLevel = 0x2B;    // '+'
constexpr uint8_t Version = 0x27;          // '\''
constexpr uint8_t Hello = 0x6A;            // 'j'
constexpr uint8_t Watch = 0x6B;            // 'k'
constexpr uint8_t WatchReply = 0x6C;       // 'l'
constexpr uint8_t HostGone = 0x65;         // 'e'
}  // namespace msg

constexpr size_t kMaxDatagram = 1024;

// The wire this build speaks: it changes only when builds can no longer
// play together. The game version a host tells with it (kGameVersion, as
// recordings carry it) is what a player is told to get.
constexpr uint8_t kFirstWireVersion = 1;
constexpr uint8_t kWireVersion = 2;
constexpr size_t kMaxGameVersion = 16;
// A Version's or Hello's payload at its longest, and its flag of a host
// that takes no seat of its own.
constexpr size_t kVersionPayloadMax = 3 + kMaxGameVersion;
constexpr uint8_t kNoSeatFlag = 0x01;
constexpr size_t kMaxPayload = 255;

constexpr uint8_t kGameQueryVersion = 1;
// A ComputerLevel message on the wire: type, length, level.
constexpr uint8_t kComputerLevelBytes = 3;
// The longest answer's payload: an AnnounceRunning of a custom game.
constexpr uint8_t kGameQueryLength = 63;

// Where an address is stored, these two stand for everybody and for this
// machine itself.
constexpr uint32_t kBroadcastAddress = 0xFFFFFFFFu;
constexpr uint32_t kLoopbackAddress = platform::MakeHost(127, 0, 0, 1);

struct NetMessage {
  uint8_t type = 0;
  // Outgoing: the destination; incoming: the sender.
  uint32_t address = 0;
  uint32_t sequence = 0;
  uint8_t length = 0;
  uint8_t payload[kMaxPayload] = {};
  // networkClock when a reliable message was given its sequence number.
  uint32_t queuedAt = 0;
  // Never on the wire: a pending message's last sending and how many times
  // it has gone out, which pace its resends.
  uint32_t sentAt = 0;
  uint32_t sends = 0;
  // Never on the wire: set by local delivery, so that a datagram claiming
  // to come from 127.0.0.1 is never mistaken for this machine's own message.
  bool local = false;
  // Never on the wire either: the channel named by the Channel message that
  // came before this one in its datagram (0: none, as from the first wire).
  uint32_t channel = 0;
  uint32_t channelBase = 0;
};

struct Datagram {
  uint32_t address = 0;
  uint32_t length = 0;
  uint8_t data[kMaxDatagram] = {};
};

constexpr bool IsAck(uint8_t type) { return (type & AckFlag) != 0; }
constexpr bool IsReliable(uint8_t type) { return (type & ReliableFlag) != 0; }
constexpr bool HasLengthByte(uint8_t type) { return (type & LengthFlag) != 0; }
// Either kind of snapshot part: the host never delivers these to itself.
constexpr bool IsSnapshot(uint8_t type) { return type == msg::Snapshot || type == msg::WideSnapshot; }

// Payload length of a type without a length byte (0 for most types).
uint8_t FixedPayloadLength(uint8_t type);

// Bytes the message takes in a datagram.
size_t EncodedSize(const NetMessage& m);

// Appends `m` to `d`; refuses (leaving `d` as it was) when it does not fit.
bool AppendMessage(Datagram& d, const NetMessage& m);

// Splits raw datagram bytes into messages from `sender`, calling `sink` for
// each in order. A message that would reach past the end stops the
// splitting; the rest is dropped. Returns the number of messages found.
template <typename Sink>
int SplitDatagram(const uint8_t* data, size_t size, uint32_t sender, Sink&& sink);

// One message at `data`; returns its encoded size, or 0 when it is cut short.
size_t ParseMessage(const uint8_t* data, size_t size, uint32_t sender, NetMessage& out);

template <typename Sink>
int SplitDatagram(const uint8_t* data, size_t size, uint32_t sender, Sink&& sink) {
  int count = 0;
  size_t at = 0;
  while (at < size) {
    NetMessage m;
    const size_t used = ParseMessage(data + at, size - at, sender, m);
    if (used == 0) break;
    at += used;
    ++count;
    sink(m);
  }
  return count;
}

}  // namespace QUILO
