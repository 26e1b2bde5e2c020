#pragma once
// A simulation file that reaches up into the drawing and the platform.
#include "gfx/graphics.h"
#include <platform/clock.h>
#include "sim/registry/registry.h"
