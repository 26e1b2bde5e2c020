#include "match/match.h"
#include "gfx/graphics.h"
