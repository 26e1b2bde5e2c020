#pragma once
// The pictures of the game, one function per image.
#include "content/art/canvas.h"

namespace art {

// The floor of an arena of `players` sides as a w x h image, for a quad of
// rectW x rectH units turned by `angle` about the arena centre.
Canvas ArenaFloor(int players, int w, int h, float rectW, float rectH, float angle);

}  // namespace art
