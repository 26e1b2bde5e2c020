#include "gfx/graphics.h"
