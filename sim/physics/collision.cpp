#include "sim/physics/collision.h"
