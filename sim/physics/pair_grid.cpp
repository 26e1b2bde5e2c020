#include "sim/physics/pair_grid.h"

#include <algorithm>
#include <cmath>

namespace QUILO {

PairSearch& PairSearchMode() {
  static PairSearch mode = PairSearch::Grid;
  return mode;
}

namespace {
bool Finite(float a, float b, float c) { return std::isfinite(a) && std::isfinite(b) && std::isfinite(c); }
}  // namespace

int PairGrid::CellOf(float v) {
  const float c = (v - kLow) * (1.0f / kCell);
  if (!(c >= 0.0f)) return 0;
  if (c >= static_cast<float>(kSide - 1)) return kSide - 1;
  return static_cast<int>(c);
}

void PairGrid::Reset(size_t entries) {
  std::fill(head_.begin(), head_.end(), -1);
  next_.assign(entries, -1);
  prev_.assign(entries, -1);
  cellOf_.assign(entries, -1);
  wide_.resize(entries);
  if (stamp_.size() < entries) stamp_.resize(entries, 0);
  boxes_.clear();
  boxIndex_.clear();
  sealed_ = false;
  maxRadius_ = 0.0f;
  nonFinite_ = false;
}

void PairGrid::PlaceCircle(int32_t j, Circle c) {
  if (!Finite(c.x, c.y, c.radius)) {
    nonFinite_ = true;
    return;
  }
  const bool wide = c.radius > kWide;
  if (!wide) maxRadius_ = std::max(maxRadius_, c.radius);
  const int32_t cell = wide ? kWideList : CellOf(c.y) * kSide + CellOf(c.x);
  const size_t k = static_cast<size_t>(j);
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
    return;
  }
  boxes_.push_back({j, CellOf(minX - kPad), CellOf(maxX + kPad), CellOf(minY - kPad),
                    CellOf(maxY + kPad)});
  sealed_ = false;
}

void PairGrid::SealBoxes() {
  std::fill(boxStart_.begin(), boxStart_.end(), 0);
  for (const Box& b : boxes_)
    for (int y = b.y0; y <= b.y1; ++y)
      for (int x = b.x0; x <= b.x1; ++x) ++boxStart_[static_cast<size_t>(y * kSide + x) + 1];
  for (size_t c = 0; c < kCells; ++c) boxStart_[c + 1] += boxStart_[c];
  boxIndex_.resize(static_cast<size_t>(boxStart_[kCells]));
  cursor_.assign(boxStart_.begin(), boxStart_.end() - 1);
  for (const Box& b : boxes_)
    for (int y = b.y0; y <= b.y1; ++y)
      for (int x = b.x0; x <= b.x1; ++x)
        boxIndex_[static_cast<size_t>(cursor_[static_cast<size_t>(y * kSide + x)]++)] = b.j;
  sealed_ = true;
}

bool PairGrid::Query(float x, float y, float radius, float margin, std::vector<int32_t>& out) {
  out.clear();
  if (!Finite(x, y, radius) || !std::isfinite(margin)) return false;
  if (!sealed_) SealBoxes();
  if (++query_ == 0) {
    std::fill(stamp_.begin(), stamp_.end(), 0);
    query_ = 1;
  }
  for (int32_t j = head_[kWideList]; j >= 0; j = next_[static_cast<size_t>(j)]) {
    const Circle& c = wide_[static_cast<size_t>(j)];
    const float reach = radius + c.radius + margin + kPad;
    if (std::fabs(c.x - x) <= reach && std::fabs(c.y - y) <= reach) out.push_back(j);
  }
  const float r = radius + maxRadius_ + margin + kPad;
  const int x0 = CellOf(x - r);
  const int x1 = CellOf(x + r);
  const int y0 = CellOf(y - r);
  const int y1 = CellOf(y + r);
  for (int cy = y0; cy <= y1; ++cy) {
    for (int cx = x0; cx <= x1; ++cx) {
      const size_t cell = static_cast<size_t>(cy * kSide + cx);
      for (int32_t j = head_[cell]; j >= 0; j = next_[static_cast<size_t>(j)]) out.push_back(j);
      for (int32_t k = boxStart_[cell]; k < boxStart_[cell + 1]; ++k) {
        const int32_t j = boxIndex_[static_cast<size_t>(k)];
        if (stamp_[static_cast<size_t>(j)] == query_) continue;
        stamp_[static_cast<size_t>(j)] = query_;
        out.push_back(j);
      }
    }
  }
  // Short lists: an insertion sort beats the general one.
  for (size_t a = 1; a < out.size(); ++a) {
    const int32_t v = out[a];
    size_t b = a;
    for (; b > 0 && out[b - 1] > v; --b) out[b] = out[b - 1];
    out[b] = v;
  }
  return true;
}

}  // namespace QUILO
