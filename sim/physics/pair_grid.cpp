/*
 * Keeps two indexes over one square of cells: moving circles in linked lists threaded through
 * arrays, fixed boxes in one packed array with a run per cell. A reset sizes the arrays first,
 * since placing and marking index them unchecked. Circles can then move at will, while added boxes
 * wait until the next lookup packs them. A query walks both indexes over the cells in reach and
 * gathers its answers in a shared bit set.
 */
#include "sim/physics/pair_grid.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>

namespace QUILO {

namespace {
bool Finite(float a, float b, float c) { return std::isfinite(a) && std::isfinite(b) && std::isfinite(c); }
}  // namespace

// Clamping happens in float, before the cast, because converting an out-of-range float to int is
// undefined; the negated test also sends NaN to cell 0. With 32 cells a side, v = 0 gives (0 +
// 512) / 32 = cell 16.
int PairGrid::CellOf(float v) const {
  const float c = (v - kLow) * perCell_;
  if (!(c >= 0.0f)) return 0;
  if (c >= static_cast<float>(side_ - 1)) return side_ - 1;
  return static_cast<int>(c);
}

void PairGrid::Reset(size_t entries, float cell) {
  // Rounding the count up makes the cells a little narrower than asked: cell = 100 gives
  // ceil(10.24) = 11 a side, about 93 units each.
  side_ = std::clamp(static_cast<int>(std::ceil(kSpan / cell)), 1, kMaxSide);
  perCell_ = static_cast<float>(side_) / kSpan;
  std::fill(head_.begin(), head_.begin() + side_ * side_, -1);
  head_[kWideList] = -1;
  next_.assign(entries, -1);
  prev_.assign(entries, -1);
  cellOf_.assign(entries, -1);
  wide_.resize(entries);
  bits_.assign((entries + 63) / 64, 0);
  boxes_.clear();
  boxIndex_.clear();
  sealed_ = false;
  boxBase_ = 0;
  maxRadius_ = 0.0f;
  nonFinite_ = false;
  nonFiniteBoxes_ = false;
}

void PairGrid::Reserve(size_t entries) {
  next_.reserve(entries);
  prev_.reserve(entries);
  cellOf_.reserve(entries);
  wide_.reserve(entries);
  bits_.reserve((entries + 63) / 64);
  boxes_.reserve(entries);
  cursor_.reserve(kCells);
  // A box mostly covers a few cells; more grows the storage once.
  boxIndex_.reserve(16 * entries);
}

// The old cellOf_ values say which heads to empty, so the loop must run before they are
// overwritten.
void PairGrid::ResetCircles(size_t entries, int32_t boxBase) {
  // Only the cells a circle sits in have a list to empty.
  for (const int32_t cell : cellOf_)
    if (cell >= 0) head_[static_cast<size_t>(cell)] = -1;
  head_[kWideList] = -1;
  next_.assign(entries, -1);
  prev_.assign(entries, -1);
  cellOf_.assign(entries, -1);
  wide_.resize(entries);
  bits_.assign((entries + 63) / 64, 0);
  boxBase_ = boxBase;
  maxRadius_ = 0.0f;
  // A box that was not finite stays in force: the boxes are the same.
  nonFinite_ = nonFiniteBoxes_;
}

void PairGrid::PlaceCircle(int32_t j, Circle c) {
  if (!Finite(c.x, c.y, c.radius)) {
    nonFinite_ = true;
    return;
  }
  const bool wide = c.radius > kWide;
  // Never lowered before the next reset, even if the circle shrinks: too large a reach costs time,
  // too small a one would lose pairs.
  if (!wide) maxRadius_ = std::max(maxRadius_, c.radius);
  const int32_t cell = wide ? kWideList : CellOf(c.y) * side_ + CellOf(c.x);
  const size_t k = static_cast<size_t>(j);
  // Stored even when the entry stays in the wide list, because Query tests wide circles by this
  // copy.
  if (wide) wide_[k] = c;
  const int32_t old = cellOf_[k];
  if (old == cell) return;
  if (old >= 0) {
    if (prev_[k] >= 0) {
      next_[static_cast<size_t>(prev_[k])] = next_[k];
    } else {
      head_[static_cast<size_t>(old)] = next_[k];
    }
    if (next_[k] >= 0) prev_[static_cast<size_t>(next_[k])] = prev_[k];
  }
  cellOf_[k] = cell;
  prev_[k] = -1;
  next_[k] = head_[static_cast<size_t>(cell)];
  if (next_[k] >= 0) prev_[static_cast<size_t>(next_[k])] = j;
  head_[static_cast<size_t>(cell)] = j;
}

void PairGrid::AddBox(int32_t j, float minX, float maxX, float minY, float maxY) {
  if (!Finite(minX, maxX, minY) || !std::isfinite(maxY)) {
    nonFinite_ = true;
    nonFiniteBoxes_ = true;
    return;
  }
  boxes_.push_back({j - boxBase_, CellOf(minX - kPad), CellOf(maxX + kPad), CellOf(minY - kPad),
                    CellOf(maxY + kPad)});
  sealed_ = false;
}

void PairGrid::SealBoxes() {
  const size_t cells = static_cast<size_t>(side_ * side_);
  // A counting sort: each count goes one slot past its cell, so the running sum turns slots into
  // starts. Counts 2, 0, 1 become 0, 2, 2, 3, and cell c owns the run from start c up to start c +
  // 1.
  std::fill(boxStart_.begin(), boxStart_.begin() + static_cast<std::ptrdiff_t>(cells) + 1, 0);
  for (const Box& b : boxes_)
    for (int y = b.y0; y <= b.y1; ++y)
      for (int x = b.x0; x <= b.x1; ++x) ++boxStart_[static_cast<size_t>(y * side_ + x) + 1];
  for (size_t c = 0; c < cells; ++c) boxStart_[c + 1] += boxStart_[c];
  // Room to spare, so that boxes that move a little need no new storage.
  const size_t total = static_cast<size_t>(boxStart_[cells]);
  if (boxIndex_.capacity() < total) boxIndex_.reserve(2 * total);
  boxIndex_.resize(total);
  cursor_.assign(boxStart_.begin(), boxStart_.begin() + static_cast<std::ptrdiff_t>(cells));
  for (const Box& b : boxes_)
    for (int y = b.y0; y <= b.y1; ++y)
      for (int x = b.x0; x <= b.x1; ++x)
        boxIndex_[static_cast<size_t>(cursor_[static_cast<size_t>(y * side_ + x)]++)] = b.j;
  sealed_ = true;
}

// The returned run points into boxIndex_, so it holds only until the boxes are sealed again.
const int32_t* PairGrid::BoxesAt(float x, float y, size_t& count) {
  count = 0;
  if (!std::isfinite(x) || !std::isfinite(y)) return nullptr;
  if (!sealed_) SealBoxes();
  // Boxes are padded when they are added, so the one cell suffices. The run
  // holds box numbers; with a base of 0 they are the entries themselves.
  const size_t cell = static_cast<size_t>(CellOf(y) * side_ + CellOf(x));
  count = static_cast<size_t>(boxStart_[cell + 1] - boxStart_[cell]);
  return boxIndex_.data() + boxStart_[cell];
}

bool PairGrid::Query(float x, float y, float radius, float margin, std::vector<int32_t>& out) {
  out.clear();
  if (!Finite(x, y, radius) || !std::isfinite(margin)) return false;
  if (!sealed_) SealBoxes();
  // One bit per entry: marking keeps each entry once, and reading the words
  // from the bottom hands them out in ascending order without a sort.
  auto mark = [this](int32_t j) { bits_[static_cast<size_t>(j) >> 6] |= uint64_t{1} << (j & 63); };
  for (int32_t j = head_[kWideList]; j >= 0; j = next_[static_cast<size_t>(j)]) {
    const Circle& c = wide_[static_cast<size_t>(j)];
    const float reach = radius + c.radius + margin + kPad;
    if (std::fabs(c.x - x) <= reach && std::fabs(c.y - y) <= reach) mark(j);
  }
  // The lists are keyed by centre, so the reach must include the largest small radius: radius 5,
  // largest 12, margin 1 and pad 1 give 19, and x = 0 covers columns 15 to 16 of 32.
  const float r = radius + maxRadius_ + margin + kPad;
  const int x0 = CellOf(x - r);
  const int x1 = CellOf(x + r);
  const int y0 = CellOf(y - r);
  const int y1 = CellOf(y + r);
  for (int cy = y0; cy <= y1; ++cy) {
    for (int cx = x0; cx <= x1; ++cx) {
      const size_t cell = static_cast<size_t>(cy * side_ + cx);
      for (int32_t j = head_[cell]; j >= 0; j = next_[static_cast<size_t>(j)]) mark(j);
      for (int32_t k = boxStart_[cell]; k < boxStart_[cell + 1]; ++k)
        mark(boxBase_ + boxIndex_[static_cast<size_t>(k)]);
    }
  }
  // Entry 70 was marked as bit 6 of word 1 and comes back as 64 + 6.
  for (size_t w = 0; w < bits_.size(); ++w) {
    uint64_t word = bits_[w];
    bits_[w] = 0;
    while (word != 0) {
      out.push_back(static_cast<int32_t>(w * 64 + static_cast<size_t>(std::countr_zero(word))));
      word &= word - 1;
    }
  }
  return true;
}

}  // namespace QUILO
