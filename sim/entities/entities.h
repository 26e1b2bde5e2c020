#pragma once
// Every entity class of the arena, for code that handles all of them.
#include "sim/entities/boid.h"
#include "sim/entities/bumper.h"
#include "sim/entities/flipper.h"
#include "sim/entities/generator.h"
#include "sim/entities/gremlin.h"
#include "sim/entities/interfaces.h"
#include "sim/entities/pinball.h"
#include "sim/entities/walls.h"
