/*
 * Gives a vector's length as the square root of LengthSquared.
 */
#include "core/types.h"

#include <cmath>

namespace QUILO {

float Length(Vec2 v) { return std::sqrt(LengthSquared(v)); }

}  // namespace QUILO
