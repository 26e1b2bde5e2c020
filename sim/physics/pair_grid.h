#pragma once
// A uniform grid over the arena that narrows the pair searches of the
// physics step: moving circles sit in the cell of their centre and move
// cells as they move; fixed segments sit in every cell their box touches.
// A query hands out, in ascending index order, every entry that can lie
// within a reach of a point: a superset of what the exact tests would keep,
// in the order the all-pairs search visits them, so that the earliest
// contact, its ties and every sum come out the same.
//
// What lies outside the grid is clamped into its border cells, which keeps
// every query a superset. Positions that are not finite cannot be placed in
// a cell (the exact tests treat them in their own way); the grid notes them
// and its owner falls back to the all-pairs search.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/types.h"

namespace QUILO {

// Which search the steps use: the grid, or every pair in registry order, the
// reference the grid must agree with byte for byte.
enum class PairSearch : uint8_t { Grid, AllPairs };

class PairGrid {
 public:
  // The square the grid covers, far beyond any arena; an entity that strays
  // further lands in a border cell. Cells of kCell by default.
  static constexpr float kSpan = 1024.0f;
  static constexpr float kLow = -0.5f * kSpan;
  static constexpr float kCell = 32.0f;
  static constexpr int kMaxSide = 32;
  // Added to every reach and box: far above the rounding of the exact tests.
  static constexpr float kPad = 1.0f;
  // Circles wider than this (bumpers, generators: few) are handed out with
  // every query, so that the reach of a query grows only with the small ones.
  static constexpr float kWide = 12.0f;

  // Empties the grid for `entries` indices, with cells of `cell` units (at
  // least kSpan / kMaxSide): small for small reaches, large for wide zones.
  void Reset(size_t entries, float cell = kCell);
  // Room for `entries` indices, so that later resets allocate nothing.
  void Reserve(size_t entries);
  // Empties the moving entries only, for `entries` indices; the boxes stay
  // as they were, shifted so that box k now stands for entry `boxBase` + k.
  void ResetCircles(size_t entries, int32_t boxBase);
  // Puts moving entry j in its centre's cell, or moves it there.
  void PlaceCircle(int32_t j, Circle c);
  // A fixed entry's box; every box is added before the first query. Entry j
  // is kept as j minus the box base (0 after Reset).
  void AddBox(int32_t j, float minX, float maxX, float minY, float maxY);
  // Fills `out`, in ascending order, with every entry that may come within
  // `margin` of the circle of `radius` about (x, y): a circle by the sum of
  // both radii and the margin in each axis, a box by the radius and the
  // margin. False (and nothing) when an argument is not finite.
  bool Query(float x, float y, float radius, float margin, std::vector<int32_t>& out);
  // The boxes that cover the cell of (x, y), in ascending order, as a run
  // of `count` entries: every box the point may lie in, for a point alone.
  // Nothing for a point that is not finite.
  const int32_t* BoxesAt(float x, float y, size_t& count);
  // Whether any circle or box given since the reset was not finite: the
  // owner then searches every pair.
  bool SawNonFinite() const { return nonFinite_; }

 private:
  int CellOf(float v) const;
  void SealBoxes();

  static constexpr int kCells = kMaxSide * kMaxSide;
  int side_ = kMaxSide;
  float perCell_ = 1.0f / kCell;
  // Moving entries: one doubly linked list per cell, and one more for the wide.
  static constexpr int kWideList = kCells;
  std::vector<int32_t> head_ = std::vector<int32_t>(kCells + 1, -1);
  std::vector<int32_t> next_;
  std::vector<int32_t> prev_;
  std::vector<int32_t> cellOf_;
  std::vector<Circle> wide_;  // the circles of the wide entries
  // Fixed entries: the boxes as added, then per cell a run of indices.
  struct Box {
    int32_t j;
    int x0, x1, y0, y1;
  };
  std::vector<Box> boxes_;
  std::vector<int32_t> boxStart_ = std::vector<int32_t>(kCells + 1, 0);
  std::vector<int32_t> boxIndex_;
  std::vector<int32_t> cursor_;
  bool sealed_ = false;
  int32_t boxBase_ = 0;
  // A query's marks, one bit per entry; all clear between queries.
  std::vector<uint64_t> bits_;
  float maxRadius_ = 0.0f;
  bool nonFinite_ = false;
  bool nonFiniteBoxes_ = false;
};

}  // namespace QUILO
