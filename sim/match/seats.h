#pragma once
// Where each seat of an arena sits, as angles: the one table of them.
//
// Three angles per seat, each written as the game has always stored it (the
// machines of a match must agree on every bit, so none is derived from
// another at run time):
//  - view:  the view rotation that turns the seat's side to the bottom of
//           the screen;
//  - turn:  the rotation that turns seat 0's rim layout into the seat's;
//  - spawn: where a spawner ring of the seat starts (0 points to -y).
// view and turn are mirror images; spawn follows turn taken into 0..2 pi,
// except in the 4- and 8-player arenas' seats 2 and 3, whose spawners start
// on the other side.
#include <cstdint>

namespace QUILO {

struct SeatAngles {
  float view;
  float turn;
  float spawn;
};

inline constexpr SeatAngles kSeats4[4] = {
    {0.0f, 0.0f, 0.0f},
    {3.14159f, 3.14159f, 3.14159f},
    {1.570795f, -1.570795f, 1.570795f},
    {-1.570795f, 1.570795f, 4.712385f},
};

inline constexpr SeatAngles kSeats6[6] = {
    {0.0f, 0.0f, 0.0f},
    {3.14159f, 3.14159f, 3.14159f},
    {-1.0471967f, 1.0471967f, 1.0471967f},
    {1.0471967f, -1.0471967f, 5.2359834f},
    {-2.0943935f, 2.0943935f, 2.0943935f},
    {2.0943935f, -2.0943935f, 4.188787f},
};

inline constexpr SeatAngles kSeats8[8] = {
    {0.0f, 0.0f, 0.0f},
    {3.14159f, 3.14159f, 3.14159f},
    {1.570795f, -1.570795f, 1.570795f},
    {-1.570795f, 1.570795f, 4.712385f},
    {0.7853975f, -0.7853975f, 5.4977827f},
    {-2.3561926f, 2.3561926f, 2.3561926f},
    {2.3561926f, -2.3561926f, 3.9269876f},
    {-0.7853975f, 0.7853975f, 0.7853975f},
};

// The seat `seat` of an arena of `players` (4, 6 or 8); nullptr outside the
// table.
inline const SeatAngles* Seat(int32_t players, int32_t seat) {
  if (seat < 0) return nullptr;
  if (players == 4 && seat < 4) return &kSeats4[seat];
  if (players == 6 && seat < 6) return &kSeats6[seat];
  if (players == 8 && seat < 8) return &kSeats8[seat];
  return nullptr;
}

}  // namespace QUILO
