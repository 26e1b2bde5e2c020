#pragma once
// The small codes that pass between subsystems, each under one name: how a
// match ended, what the local player's controls ask of the match, the
// contact materials and the places of the arena director's values.
//
// Where a code is a byte on the wire or a line in a file, the enumerators
// keep that byte's value, so the byte is converted only where it is read or
// written.
#include <cstddef>
#include <cstdint>

namespace QUILO {

// How a match ended; one byte in the End message and in the match's result.
// 0..7 name the winner by the point limit, so the code is a plain byte with
// named values rather than a closed enumeration.
enum EndCode : uint8_t {
  kEndLostHost = 100,
  kEndLocalLeft = 101,
  kEndHostEnded = 102,
  kEndTimeUp = 103,
  kEndNoPinball = 104,
  // Not sent: the match has not ended (yet).
  kEndNone = 255,
};

// A code below this names the player who reached the point limit.
constexpr uint8_t kEndFirstReason = 8;
constexpr bool IsWinnerCode(uint8_t code) { return code < kEndFirstReason; }

// What the local player's controls ask of a running match. The leave
// request is 3 because the states between were never used; it holds (and
// the flippers stay still) until the input is reset for the next match.
enum class ControlState : int32_t {
  kPlaying = 0,
  // Escape was pressed once: the match asks whether to leave, and plays on.
  kLeaveAsked = 1,
  kLeaveRequested = 3,
  // W answered the question: leave the slot and stay on to watch. Told
  // once; the controls play on after it.
  kWatchRequested = 4,
};

// Contact materials: a contact's restitution depends on the pair. Named
// after the first entity that wears them; 3 to 5 are in the table but worn
// by nothing.
enum class Material : int32_t {
  kPinball = 0,  // also gremlins and drains
  kFlipper = 1,  // also boids and train walls
  kBumper = 2,   // also generators
  kSpare3 = 3,
  kSpare4 = 4,
  kSpare5 = 5,
  kWall = 6,
};

// The arena director's sixteen values, by their place in the settings file.
// The events an entity raises for a sound, as the sound system knows them
// (sound/sound_manager.cpp picks the sound of each).
enum EventSound : int32_t {
  kSoundDrain = 6,      // a pinball drained
  kSoundHit = 9,        // a bumper or the generator is hit
  kSoundFlipper = 10,   // a flipper swings up
  kSoundChime = 11,     // a charged bumper pays out, with its level
  kSoundTrainWall = 12, // a train wall is hit
  kSoundBlast = 13,     // a bomb gremlin goes off
  kSoundRelease = 14,   // a bumper appears or bursts
};

// The file keeps them as one plain array in this order; the director consults
// only the named ones, the rest are read and kept.
constexpr size_t kDirectorTuningCount = 16;
// The first twelve are handed over one by one, the last four as two pairs.
constexpr size_t kDirectorSingleValues = 12;
enum DirectorTuningField : size_t {
  kTuneFlockRadius = 0,
  kTuneAvoidDistance = 1,
  kTuneCruiseSpeed = 8,
  // The first pair: the director's link distance, and the cooldown time the
  // train walls keep.
  kTuneLinkDistance = 12,
  kTuneTrainWallCooldown = 13,
  // The second pair, consulted by nothing.
  kTuneSparePairFirst = 14,
  kTuneSparePairSecond = 15,
};

}  // namespace QUILO
